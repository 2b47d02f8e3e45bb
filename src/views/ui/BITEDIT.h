#pragma once

#include "kit/ui/ChildWindow.h"
#include "views/BitEditorModel.h"
#include "views/ui/BitBoxes.h"

class QLabel;
class QPushButton;
class QTimer;

// One 16-bit parameter as sixteen named bits. Setting parameters (below 64) can be
// edited and written; the others are a live view refreshed every 500 ms. It can also
// show a word recorded by the eight-channel scope.
class BITEDIT : public ChildWindow
{
    Q_OBJECT
public:
    explicit BITEDIT(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    // Fills the window from BitEditorParameter and the requested mode.
    void Form_Activate() override;

    int shownParameter() const { return m_parameter; }
    bool isRecordedMode() const { return m_recorded; }
    int servedRequest() const { return m_servedRequest; }
    QLabel *box(int bit) const { return m_boxes[bit]; }
    QLabel *bitName(int bit) const { return m_names[bit]; }
    QTimer *refreshTimer() const { return m_timer; }

    void Bit_Val_Click(int bit);
    void ButtonOK_Click();
    void ButtonCancel_Click();
    void TimerRefresh_Timer();

protected:
    QSize designSizeTwips() const override;
    void Form_Unload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showWord(quint16 word);
    void showUnreadable();
    void showNoParameter();

    int m_parameter = -1;
    bool m_recorded = false;
    quint16 m_recordedWord = 0;
    int m_servedRequest = -1;
    QLabel *m_title = nullptr;
    QLabel *m_names[16] = {};
    QLabel *m_boxes[16] = {};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_timer = nullptr;
};

// Opens (or brings forward) the bit editor on a parameter, live.
BITEDIT *OpenBitEditor(Shell &shell, int parameter);
// Opens (or brings forward) the bit editor on a word recorded by the eight-channel scope.
BITEDIT *OpenBitEditorRecorded(Shell &shell, int parameter, quint16 word);
