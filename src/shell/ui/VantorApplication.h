#pragma once

#include "app/Maker.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

struct AppState;
class DriveLink;
class IdentityFollower;
class LOGON;
class PersonService;
class QLocalServer;
class QUrl;
class Transport;
class start;

// The application object: owns the process-wide state, the serial transport, the drive
// link, the person service and the main window, and runs the start-up in its fixed order.
class VantorApplication : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // The executable's folder: settings, maker text and pictures are found there.
        QString appFolder;
        // Null: Qt dialogs. Tests hand in a scripted person.
        PersonService *person = nullptr;
        // Null: the serial port. Tests hand in the simulator's loopback.
        Transport *transport = nullptr;
        // The splash stays at least this long, measured on the transport's clock.
        int splashMinimumMs = 1500;
        // Name under which the first instance listens; empty: one per user.
        QString instanceName;
        // How long a second instance waits for the first one to answer.
        int instanceReplyMs = 3000;
        // Opens help locations; empty: the desktop's browser.
        std::function<bool(const QUrl &)> openUrl;
    };

    explicit VantorApplication(const Options &options);
    ~VantorApplication() override;

    // Splash, single-instance check and the main window's load. False when another
    // instance is running: this one must end.
    bool Start();

    AppState &state() { return *m_state; }
    DriveLink &link() { return *m_link; }
    PersonService &person() { return *m_person; }
    Transport &transport() { return *m_transport; }
    start *mainWindow() const { return m_main.get(); }
    const MakerInfo &maker() const { return m_maker; }
    // What OpenSerialPort returned at start-up (negative: the port could not be opened).
    int openResult() const { return m_openResult; }

    static QString DefaultInstanceName();

private:
    bool claimSingleInstance();
    void answerOtherInstance();
    void loadMainWindow(LOGON &splash);

    Options m_options;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Transport> m_ownTransport;
    std::unique_ptr<PersonService> m_ownPerson;
    Transport *m_transport = nullptr;
    PersonService *m_person = nullptr;
    std::unique_ptr<DriveLink> m_link;
    std::unique_ptr<IdentityFollower> m_identity;
    std::unique_ptr<start> m_main;
    QLocalServer *m_server = nullptr;
    MakerInfo m_maker;
    int m_openResult = 0;
};
