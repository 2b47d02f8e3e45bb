#pragma once

#include <QWidget>

class DriveHousingPicture;
class Shell;
class QMdiSubWindow;

// "Drive Informations": identity of the connected drive with a picture of its
// housing. Closes as soon as it loses the focus.
class DRVINFO : public QWidget
{
    Q_OBJECT
public:
    explicit DRVINFO(Shell &shell, QWidget *parent = nullptr);

public slots:
    void ButtonOK_Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void Form_Deactivate();
    QWidget *frameWidget();

    Shell &m_shell;
    DriveHousingPicture *m_pictures[5] = {};
    QMdiSubWindow *m_watchedFrame = nullptr;
    bool m_placed = false;
};
