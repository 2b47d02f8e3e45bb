#pragma once

#include "app/AppSettings.h"
#include "app/HelpManual.h"
#include "app/MainGeometry.h"
#include "app/Maker.h"
#include "app/Supervision.h"
#include "kit/ui/Shell.h"
#include "shell/ui/PROGRESS.h"
#include "views/AlarmLight.h"
#include "views/DriveDisplay.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QUrl>
#include <functional>
#include <memory>

class BackGRD;
class MainMenus;
class MainToolbar;
class QAction;
class QLabel;
class QTimer;
class WindowHost;

// The main window: menus, tool bar with the drive panels, the multi-document workspace
// holding every child window, and the supervision timer TimerOnOffLineTest.
class start : public QMainWindow, public Shell
{
    Q_OBJECT
public:
    // Told once the list read that found the line garbling overlapped reads is over.
    static inline const QString OverlappedReadsSuspendedText = QStringLiteral(
        "Overlapped reads failed on this line (a half-duplex line?): parameters are read one request at a time "
        "until the port is opened again. Set \"Overlapped reads\" to \"Automatic\" or \"Never\" in the preferences for this line.");

    // Told when a command that restarts the drive or stores its parameters comes while
    // a program download holds the line.
    static inline const QString RestartRefusedText = QStringLiteral(
        "A program download is in progress: the drive cannot be restarted now. Close the download window first.");
    static inline const QString StoreRefusedText = QStringLiteral(
        "A program download is in progress: the parameters cannot be stored in the drive now. Close the download "
        "window first.");
    // Recalling a parameter file writes and stores the parameters.
    static inline const QString RecallRefusedText = QStringLiteral(
        "A program download is in progress: no parameter file can be recalled into the drive now. Close the download "
        "window first.");

    start(AppState &state, DriveLink &link, PersonService &person, const MakerInfo &maker, QWidget *parent = nullptr);
    ~start() override;

    // ---- Shell
    AppState &state() override { return m_state; }
    DriveLink &link() override { return m_link; }
    PersonService &person() override { return m_person; }
    QMdiArea *workspace() override;
    QWidget *openWindow(WindowKind kind, int group = -1) override;
    void closeWindow(WindowKind kind, int group = -1) override;
    QWidget *findWindow(WindowKind kind, int group = -1) const override;
    void setMenuChecked(ShellMenu item, bool checked) override;
    bool isMenuChecked(ShellMenu item) const override;
    void setAlarmLight(AlarmLight light) override;
    void setDriveDisplay(const DriveDisplay &display) override;
    int mainWidthTwips() const override;

    // ---- Steps of the start-up, run in order by the application object
    void setDebugMenuVisible(bool visible);
    void setMainCaption();
    // Loads the background window over the workspace and shows the main window maximised.
    void loadBackground(const QPixmap &logoFromFile);
    void rememberInitialMainSize();
    // Reopens the child windows saved at the last exit (WINDOWS_TO_OPEN).
    void RestoreWindowLayout();
    // Starts the supervision timer; its first tick comes one interval later.
    void startSupervision();

    Supervision &supervision() { return m_supervision; }
    const MakerInfo &maker() const { return m_maker; }
    QTimer *supervisionTimer() const { return m_timer; }
    AlarmLight alarmLight() const;
    BackGRD *background() const { return m_background; }
    TwipSize initialMainSize() const { return m_initialMainSize; }
    // The record of the window being reopened while RestoringLayout is set.
    const WindowLayoutRecord &layoutRecord() const { return m_layoutRecord; }
    // The printer chosen with "&Printer setup...", shared by the print commands.
    QPrinter &printer() override { return m_printer; }

    // Progress window of long parameter transfers: title, then ProgressTotal steps
    // counted by DriveLink::progressWindowStep.
    PROGRESS *showProgress(const QString &title, int total);
    void closeProgress();
    void beginProgress(const QString &title, int total) override { showProgress(title, total); }
    void stepProgress() override;
    void endProgress() override { closeProgress(); }
    PROGRESS *progressWindow() const { return m_progress; }

    // ---- Commands with logic of their own
    void DriveInformation();
    void DownloadOfPrograms();
    // "Reset drive" / "&Restart CU" and the store commands.
    void RestartCommand();
    void StoreCommand();
    // File / "&Recall parameters from a file" and the tool bar's "Read param".
    void RecallCommand();
    void MotorType();
    void AdjustWindows();
    void Cascade();
    // Opens or closes the window whose open state the menu item's check mark follows.
    void ToggleView(ShellMenu item);
    // The editor asks for a file as it opens; a new comparison window too.
    void EditParameterFile();
    void CompareDriveWithFile();
    void ButtonAlarmStatus_Click();
    void ButtonAlarmStatus_RightDown();
    void SoftwareEnable();
    void OpenScope();
    void OpenAbout();
    // Opens the help at a topic (the maker's help file when it exists).
    void OpenHelp(const HelpManual::Topic &topic);
    // The topic of the active child window, or otherwise ("&Commands": the commands).
    void OpenWindowHelp(const HelpManual::Topic &otherwise);
    // F1: the topic of the active child window, or the contents.
    void ContextHelp();
    // Who opens a help location; the desktop's browser by default.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    // The kind of the active child window, when there is one.
    std::optional<WindowKind> activeWindowKind() const;

public slots:
    // One tick of TimerOnOffLineTest.
    void TimerOnOffLineTest_Timer();
    // Shows the drive's identity texts (AppEvents::captionsChanged).
    void showCaptions();
    // Applies LogoOnBackground / DriveOnBackground to the background window.
    void applyBackgroundPreferences();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectToolbar();
    void connectSupervision();
    void dockAxisWindow(bool openIfClosed);
    // True (and the person told) while a program download holds the line.
    bool refusedDuringDownload(const QString &text);
    void windowGone(WindowKind kind);

    AppState &m_state;
    DriveLink &m_link;
    PersonService &m_person;
    MakerInfo m_maker;
    Supervision m_supervision;
    QPrinter m_printer;
    std::function<bool(const QUrl &)> m_openUrl;

    QMdiArea *m_workspace = nullptr;
    MainToolbar *m_toolbar = nullptr;
    QLabel *m_port = nullptr; // the port in use, in the status bar
    MainMenus *m_menus = nullptr;
    WindowHost *m_windows = nullptr;
    BackGRD *m_background = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<PROGRESS> m_progress;
    WindowLayoutRecord m_layoutRecord;
    TwipSize m_initialMainSize;
    bool m_closeAfterDownload = false;
    QHash<int, bool> m_checks; // by ShellMenu

    // Menu items the drive or the start-up show and hide.
    QAction *m_softwareEnable = nullptr;
    QAction *m_debugWindow = nullptr;
    QAction *m_calibration = nullptr;
    QAction *m_scopeItem = nullptr;
    // Set while "&Scope..." is triggered by its own shortcut, whose Ctrl is not the
    // Ctrl that asks for the eight-channel scope.
    bool m_scopeByShortcut = false;
};
