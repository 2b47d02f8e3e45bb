#pragma once

#include "scope/EightChannelRecord.h"

#include <QFrame>
#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class ParameterCatalogue;

// The panel chandesc right of the eight-channel graph: for each channel its colour,
// name and (while the cursor is shown) the value under the cursor; the record's
// firmware, drive type and full time; the "Scaling" options and the "Cursor"
// button. It shows the record and channel table the window holds.
class EightChannelControls : public QFrame
{
    Q_OBJECT
public:
    // The panel's width without and with the values' column (1/1440 inch).
    static constexpr int NarrowTwips = 2115;
    static constexpr int WideTwips = 3200;

    EightChannelControls(const EightChannelRecord &record, const EightChannel::ChannelTable &table,
                         const ParameterCatalogue &catalogue, QWidget *parent);

    // Model → controls.
    void showChannels();
    void showValues(int sample);
    void setValuesShown(bool shown);
    void setTimeText(const QString &text);
    void checkScaling(EightChannel::Scaling scaling);
    bool cursorDown() const;
    void setCursorDown(bool down);

signals:
    void scalingChosen(int mode);
    void cursorToggled(bool down);
    void valueDoubleClicked(int channel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const EightChannelRecord &m_record;
    const EightChannel::ChannelTable &m_table;
    const ParameterCatalogue &m_catalogue;
    std::array<QLabel *, EightChannelRecord::ChannelCount> m_colourBoxes{};
    std::array<QLabel *, EightChannelRecord::ChannelCount> m_names{};
    std::array<QLabel *, EightChannelRecord::ChannelCount> m_values{};
    QLabel *m_firmware = nullptr;
    QLabel *m_driveType = nullptr;
    QLabel *m_scaleTime = nullptr;
    std::array<QRadioButton *, 3> m_scalingOptions{};
    QPushButton *m_advanced = nullptr;
};
