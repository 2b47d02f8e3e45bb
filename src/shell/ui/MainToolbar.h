#pragma once

#include "shell/ui/Pictures.h"
#include "views/AlarmLight.h"

#include <QPair>
#include <QVector>
#include <QWidget>

struct MainCaptions;
class QFrame;
class QLabel;
class QToolButton;

// The tool bar under the menus: the command buttons, the traffic light on the alarm
// button, and the motor, drive and axis panels showing the drive's identity. It says
// what was clicked; the main window runs the commands.
class MainToolbar : public QWidget
{
    Q_OBJECT
public:
    enum class Panel { Motor, Drive, Axis };

    explicit MainToolbar(QWidget *parent);

    void setAlarmLight(AlarmLight light);
    AlarmLight alarmLight() const { return m_alarmLight; }
    // The drive's identity texts; the axis panel says "Axis n" until it has a text.
    void showCaptions(const MainCaptions &captions, int axisNumber);
    // Shown and hidden by the supervision over the flash button, it makes that button
    // blink while changes are not stored in the drive.
    void showSaveF2(bool visible);
    // The panels' places for the main window's width (1/1440 inch).
    void placePanels(int mainWidthTwips);

signals:
    void clicked(Pictures::Tool button);
    void rightClicked(Pictures::Tool button);
    void doubleClicked(MainToolbar::Panel panel);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(const char *name, const QString &tip, Pictures::Tool tool, int left);
    void buildButtons();
    void buildPanels();
    // Pictures, style sheets and panel cards for the present look; again whenever the
    // desktop's palette changes.
    void applyLook();

    AlarmLight m_alarmLight = AlarmLight::Orange;
    QVector<QPair<QToolButton *, Pictures::Tool>> m_toolButtons;
    QToolButton *m_buttonSaveFlash = nullptr;
    QToolButton *m_buttonSaveF2 = nullptr;
    QToolButton *m_buttonAlarmStatus = nullptr;
    QLabel *m_lights[3] = {}; // TL_RED, TL_GN, TL_OR
    QFrame *m_boxMotor = nullptr;
    QLabel *m_lblMotorType = nullptr;
    QLabel *m_lblCaptorType = nullptr;
    QFrame *m_boxDriveInfo = nullptr;
    QLabel *m_lblDriveType = nullptr;
    QLabel *m_lblDriveFirmware = nullptr;
    QLabel *m_lblBeta = nullptr;
    QLabel *m_boxDriveTemp = nullptr;
    QLabel *m_boxAxisNumber = nullptr;
};
