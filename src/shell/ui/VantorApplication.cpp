#include "shell/ui/VantorApplication.h"

#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "linelog/LineLogSetting.h"
#include "link/DriveLink.h"
#include "link/NetworkTransport.h"
#include "shell/ui/LOGON.h"
#include "shell/ui/QtPersonService.h"
#include "shell/ui/start.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>

namespace
{
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray RaiseAnswer = QByteArrayLiteral("ok\n");
}

VantorApplication::VantorApplication(const Options &options) : m_options(options)
{
    m_state = std::make_unique<AppState>();
    if (m_options.transport) {
        m_transport = m_options.transport;
    } else {
        m_ownTransport = std::make_unique<PortTransport>();
        m_transport = m_ownTransport.get();
    }
    if (m_options.person) {
        m_person = m_options.person;
    } else {
        m_ownPerson = std::make_unique<QtPersonService>();
        m_person = m_ownPerson.get();
    }
    m_link = std::make_unique<DriveLink>(LinkStateOf(*m_state), *m_transport, *m_person);
    m_identity = std::make_unique<IdentityFollower>(*m_state, *m_link);
    if (m_options.instanceName.isEmpty())
        m_options.instanceName = DefaultInstanceName();
    // The desktop session ends: the same exit sequence as closing the main window.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] {
            if (m_main)
                m_main->close();
        });
    }
}

VantorApplication::~VantorApplication()
{
    // The main window and its children go before the link and the state they use.
    m_main.reset();
}

QString VantorApplication::DefaultInstanceName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // Short and free of characters a local socket name cannot hold.
    const QByteArray hash = QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("vantor-user-") + QString::fromLatin1(hash);
}

bool VantorApplication::claimSingleInstance()
{
    const QString &name = m_options.instanceName;
    QLocalSocket first;
    first.connectToServer(name);
    if (first.waitForConnected(500)) {
        // Another instance listens: ask it to come to the front, then end.
        first.write(RaiseRequest);
        first.waitForBytesWritten(m_options.instanceReplyMs);
        QByteArray answer;
        while (!answer.contains('\n') && first.waitForReadyRead(m_options.instanceReplyMs))
            answer += first.readAll();
        if (answer != RaiseAnswer)
            m_person->showMessage(QStringLiteral("Vantor User application already opened"),
                                  QStringLiteral("Vantor User Run Error"), PersonService::Icon::Information);
        return false;
    }
    // Nobody answers: a name left behind by a run that crashed is free again.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // Without the name a second instance cannot find this one; the tool still works.
        delete m_server;
        m_server = nullptr;
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &VantorApplication::answerOtherInstance);
    return true;
}

void VantorApplication::answerOtherInstance()
{
    while (QLocalSocket *other = m_server->nextPendingConnection()) {
        connect(other, &QLocalSocket::disconnected, other, &QObject::deleteLater);
        auto answer = [this, other] {
            if (!other->canReadLine())
                return;
            if (other->readLine() != RaiseRequest)
                return;
            if (m_main) {
                if (m_main->isMinimized())
                    m_main->showMaximized();
                m_main->raise();
                m_main->activateWindow();
            }
            other->write(RaiseAnswer);
            other->flush();
        };
        connect(other, &QLocalSocket::readyRead, this, answer);
        // The request may have come with the connection itself.
        answer();
    }
}

bool VantorApplication::Start()
{
    // The splash: maker text and logo from the application folder.
    m_maker = LoadMakerInfo(m_options.appFolder);
    LOGON splash(m_options.appFolder, m_maker);
    if (!claimSingleInstance())
        return false;
    splash.showAndPaint();
    loadMainWindow(splash);
    return true;
}

void VantorApplication::loadMainWindow(LOGON &splash)
{
    AppState &state = *m_state;
    DriveSession &session = state.session;
    LinkClock &clock = m_transport->clock();

    const qint64 loadStartUs = clock.nowUs();
    InitApplication(state, m_options.appFolder);
    session.CatalogueKey = -1;
    m_main = std::make_unique<start>(state, *m_link, *m_person, m_maker);
    if (m_options.openUrl)
        m_main->setUrlOpener(m_options.openUrl);

    LoadSettings(state);
    FollowLineLogSetting(state, *m_link);
    m_main->setDebugMenuVisible(QFileInfo::exists(QDir(m_options.appFolder).filePath(QStringLiteral("VRX.SA"))));

    m_openResult = m_link->OpenSerialPort(session.PortNumber, session.PortSettings);
    m_link->ConnectDrive();
    if (!session.DriveOnline) {
        // Offline work uses the catalogue of the drive last connected.
        LoadCatalogueForIdentity(state);
        session.CatalogueKey =
            qint64(session.FirmwareVersion) + 65536LL * session.MotorType + 1048576LL * session.FeedbackType;
    }
    m_main->setMainCaption();

    // The splash stays up for a minimum time even when everything answers at once.
    const qint64 remainingUs = qint64(m_options.splashMinimumMs) * 1000 - (clock.nowUs() - loadStartUs);
    if (remainingUs > 0)
        clock.sleepUs(remainingUs);

    QDir::setCurrent(m_options.appFolder);
    m_main->loadBackground(splash.logoFromFile() ? splash.logo() : QPixmap());
    splash.close();

    if (m_openResult < 0) {
        // A network port says why it could not be opened (host unknown, refused…);
        // a serial device as ever.
        const QString cause = m_transport->isNetwork() ? m_transport->openFailure().text : QString();
        const QString problem = cause.isEmpty() ? session.PortName + QStringLiteral(" already used")
                                                : session.PortName + QStringLiteral(" cannot be opened: ") + cause;
        m_person->showMessage(problem + QStringLiteral("\nSelect another port"),
                              QStringLiteral("Serial port error"), PersonService::Icon::Exclamation);
        m_main->openWindow(WindowKind::SerialLink);
    } else if (!session.DriveOnline) {
        m_person->showMessage(QStringLiteral("Drive not online !"), QStringLiteral("Warning"),
                              PersonService::Icon::Exclamation);
    }

    m_main->rememberInitialMainSize();
    if (state.settings.SaveWindowsWhenQuit)
        m_main->RestoreWindowLayout();
    m_main->startSupervision();
}
