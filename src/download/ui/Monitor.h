#pragma once

#include "download/ProgramDownload.h"
#include "kit/ui/ChildWindow.h"
#include "link/DriveLink.h"

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Download of programs": catches the drive's loader during a restart, then
// transfers a program file into the drive or compares the drive's memory with it.
// While it is open no other part of the program talks to the drive.
class Monitor : public ChildWindow
{
    Q_OBJECT
public:
    explicit Monitor(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);
    ~Monitor() override;

    // Restarts the drive and catches its loader; false when the loader did not
    // answer (the person has been told, and the window is to be closed).
    bool Form_Load();

    void ButtonSearchFile_Click();
    void ButtonTransfer_Click();
    void ButtonCompare_Click();
    void ButtonExit_Click();

    bool isRunning() const { return m_running; }
    // Closes the window once the run in progress has ended and its outcome was told;
    // at once when nothing runs.
    void closeAfterRun();
    bool monitorEntered() const { return m_download.monitorEntered(); }
    const ProgramDownload &download() const { return m_download; }
    QString statusText() const;

    // The remembered file title, kept with the application's state for the whole run.
    static QString LastProgramFileName(const AppState &state);
    static void SetLastProgramFileName(AppState &state, const QString &title);

    QSize sizeHint() const override;

protected:
    void Form_Deactivate() override;
    bool Form_QueryUnload(CloseReason reason) override;
    void Form_Unload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TransferOrCompare(ProgramDownload::Mode mode);
    void setStatusColour(const QColor &colour);
    void setProgress(int percent);
    void setRunning(bool running);
    void closeIfFocusLeft();
    bool letEventsRun();

    ProgramDownload m_download;
    // The line is the window's from its opening until the drive has been restarted.
    std::unique_ptr<DriveLink::Reservation> m_reservation;
    // The last run failed: its outcome stays until the person closes the window.
    bool m_failedRun = false;
    bool m_loaded = false;
    bool m_running = false;
    bool m_closePending = false;
    bool m_keysArmed = false;
    bool m_unloaded = false;
    int m_ownDialogs = 0;
    bool m_blinkGrey = false;
    // Wider than usual when the buttons' captions need it.
    int m_widthTwips = 0;

    QLineEdit *m_fileName = nullptr;
    QPushButton *m_searchButton = nullptr;
    QLabel *m_monitorVersion = nullptr;
    QLabel *m_sendStatus = nullptr;
    QLabel *m_statusBox = nullptr;
    QProgressBar *m_gauge = nullptr;
    QLabel *m_progressValue = nullptr;
    QLabel *m_debug = nullptr;
    QLabel *m_keyLabel = nullptr;
    QPushButton *m_transferButton = nullptr;
    QPushButton *m_compareButton = nullptr;
    QPushButton *m_exitButton = nullptr;
    QLabel *m_wait = nullptr;
    QLabel *m_remain = nullptr;
};
