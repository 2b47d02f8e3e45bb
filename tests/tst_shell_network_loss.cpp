// The window program on a network port whose server goes away: the real main window,
// its real serial-or-network port, the real ser2net (raw and RFC 2217) in front of the
// simulator's pseudo-terminal, and the simulator's own TCP port. One message names the
// port and the cause, once per loss, whatever windows keep reading; the drive is offline.
#include "Ser2NetProcess.h"
#include "SimProcess.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "link/DriveLink.h"
#include "link/Transport.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include "ScriptedPersonService.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{
QString UniqueInstanceName()
{
    static int count = 0;
    return QStringLiteral("vantor-netloss-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// The application started on the port its settings file names.
struct NetShell
{
    QTemporaryDir dir;
    ScriptedPersonService person;
    std::unique_ptr<VantorApplication> app;

    bool run(const QString &port)
    {
        QFile file(dir.filePath(QStringLiteral("Kestrix.wui")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("[SERIAL LINK]\r\nNETWORK=" + port.toUtf8() + "\r\n");
        file.close();
        VantorApplication::Options options;
        options.appFolder = dir.path();
        options.person = &person;
        options.splashMinimumMs = 0;
        options.instanceName = UniqueInstanceName();
        options.instanceReplyMs = 200;
        app = std::make_unique<VantorApplication>(options);
        return app->Start();
    }
    start &main() { return *app->mainWindow(); }
    DriveSession &session() { return app->state().session; }
    QString driveType() { return main().findChild<QLabel *>(QStringLiteral("BoxDriveInfo_LblDriveType"))->text(); }
    int shown(const QString &title)
    {
        int count = 0;
        for (const auto &m : person.messages)
            count += m.title == title ? 1 : 0;
        return count;
    }
    // Windows with timers of their own that read the drive: every one of them meets
    // the dead line before or after the supervision does.
    void openReadingWindows()
    {
        QTest::mouseClick(main().findChild<QToolButton *>(QStringLiteral("ButtonParametersUtility")), Qt::LeftButton);
        QVERIFY(main().findWindow(WindowKind::ParameterEditor));
    }
    // The supervision reopens the port only while the main window is the active one.
    void activate()
    {
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
    }
};

// The simulator listening on a loopback TCP port itself (raw), one client at a time.
class TcpSim
{
public:
    ~TcpSim() { kill(); }
    bool start(quint16 port)
    {
        m_process.setProgram(QStringLiteral(VANTOR_SIM_EXECUTABLE));
        m_process.setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (m_process.waitForReadyRead(5000) || m_process.canReadLine()) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().startsWith("TCP "))
                    return true;
            }
        }
        return false;
    }
    // Ends it at once, as a crash or a pulled cable would.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};

const QString PortError = QStringLiteral("Serial port error");

// What the box says: the port, the cause, and that the drive is offline.
bool IsLossText(const QString &text, const QString &port)
{
    return text == LineLossText(port, QStringLiteral("connection closed by the server"))
        || (text.startsWith(port + QStringLiteral(": connection lost: ")) && text.endsWith(QStringLiteral("\nDrive Offline")));
}
}

class ShellNetworkLoss : public QObject
{
    Q_OBJECT
private slots:
    void serverGoneIsToldOnce_data();
    void serverGoneIsToldOnce();
    void eachLossIsToldAgain();
    void refusedAtStartUp();
};

void ShellNetworkLoss::serverGoneIsToldOnce_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("ser2net raw") << QStringLiteral("raw");
    QTest::newRow("ser2net RFC 2217") << QStringLiteral("rfc2217");
    QTest::newRow("simulator's own TCP port") << QStringLiteral("sim");
}

void ShellNetworkLoss::serverGoneIsToldOnce()
{
    QFETCH(QString, server);
    SimProcess sim;
    Ser2NetProcess ser2net;
    TcpSim tcpSim;
    QString port;
    if (server == QLatin1String("sim")) {
        const quint16 number = UnusedLoopbackPort();
        QVERIFY(tcpSim.start(number));
        port = QStringLiteral("tcp://127.0.0.1:%1").arg(number);
    } else {
        QVERIFY(sim.start());
        QString error;
        QVERIFY2(ser2net.start(sim.devicePath(), server == QLatin1String("raw") ? Ser2NetProcess::Mode::Raw
                                                                                : Ser2NetProcess::Mode::Rfc2217,
                               &error),
                 qPrintable(error));
        port = ser2net.portName();
    }

    NetShell w;
    QVERIFY(w.run(port));
    QCOMPARE(w.person.texts(), QStringList());
    QVERIFY(w.session().DriveOnline);
    QCOMPARE(w.session().PortName, port);
    w.openReadingWindows();
    w.activate();

    if (server == QLatin1String("sim"))
        tcpSim.kill();
    else
        ser2net.kill();
    QTRY_COMPARE(w.shown(PortError), 1);
    const ScriptedPersonService::Shown told = w.person.messages.last();
    QVERIFY2(IsLossText(told.text, port), qPrintable(told.text));
    QCOMPARE(told.icon, PersonService::Icon::Exclamation);
    QVERIFY(!w.session().DriveOnline);
    QCOMPARE(w.driveType(), QStringLiteral("Drive Offline"));

    // Two more connection checks, each reopening the port in vain (refused now), and
    // the editor reading all along: nothing more is said.
    QTest::qWait(2 * 4 * Supervision::IntervalMs);
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.driveType(), QStringLiteral("Drive Offline"));
}

void ShellNetworkLoss::eachLossIsToldAgain()
{
    // The same port served again: the tool reconnects by itself, and the next loss is a
    // new one worth its own message.
    const quint16 number = UnusedLoopbackPort();
    const QString port = QStringLiteral("tcp://127.0.0.1:%1").arg(number);
    auto server = std::make_unique<TcpSim>();
    QVERIFY(server->start(number));
    NetShell w;
    QVERIFY(w.run(port));
    w.openReadingWindows();
    w.activate();

    for (int loss = 1; loss <= 2; ++loss) {
        server->kill();
        QTRY_COMPARE(w.shown(PortError), loss);
        QVERIFY2(IsLossText(w.person.messages.last().text, port), qPrintable(w.person.messages.last().text));
        QVERIFY(!w.session().DriveOnline);
        server = std::make_unique<TcpSim>();
        QVERIFY(server->start(number));
        QTRY_VERIFY_WITH_TIMEOUT(w.session().DriveOnline, 10000);
        QCOMPARE(w.driveType(), QStringLiteral("Drive type PB10"));
        QCOMPARE(w.shown(PortError), loss);
    }
}

void ShellNetworkLoss::refusedAtStartUp()
{
    const quint16 number = UnusedLoopbackPort();
    const QString port = QStringLiteral("tcp://127.0.0.1:%1").arg(number);
    NetShell w;
    QVERIFY(w.run(port));
    QCOMPARE(w.person.texts(),
             QStringList{port + QStringLiteral(" cannot be opened: connection refused (nothing listens on port %1 of 127.0.0.1)"
                                               "\nSelect another port")
                             .arg(number)});
    QCOMPARE(w.person.messages.first().title, PortError);
    QVERIFY(w.main().findWindow(WindowKind::SerialLink));
    QCOMPARE(w.driveType(), QStringLiteral("Drive Offline"));
    // The supervision keeps trying the port without a word: the person was told.
    w.activate();
    QTest::qWait(2 * 4 * Supervision::IntervalMs);
    QCOMPARE(w.person.messages.size(), 1);
}

QTEST_MAIN(ShellNetworkLoss)
#include "tst_shell_network_loss.moc"
