#include "Ser2NetProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

quint16 UnusedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

Ser2NetProcess::~Ser2NetProcess()
{
    kill();
}

QString Ser2NetProcess::program()
{
    // Debian puts it in /usr/sbin, which a plain user's PATH may lack.
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

bool Ser2NetProcess::start(const QString &device, Mode mode, QString *error)
{
    device_ = device;
    mode_ = mode;
    port_ = UnusedLoopbackPort();
    return launch(error);
}

bool Ser2NetProcess::restart(QString *error)
{
    kill();
    return launch(error);
}

bool Ser2NetProcess::launch(QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        kill();
        return false;
    };
    const QString ser2net = program();
    if (ser2net.isEmpty())
        return failed(QStringLiteral("ser2net is not installed"));
    if (!dir_.isValid())
        return failed(QStringLiteral("no temporary folder"));
    const QString accepter = mode_ == Mode::Raw ? QStringLiteral("tcp,127.0.0.1,%1").arg(port_)
                                               : QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1").arg(port_);
    // "local": a pseudo-terminal has no modem lines; kickolduser: a test may connect
    // again before ser2net has seen the old connection go; no chardelay: a reply goes
    // on as soon as it is in, rather than after two more character times of silence.
    // nouucplock: no lock file in the system's lock folder, which a plain user may not
    // write to (ser2net then refuses to open the device) and which a killed ser2net
    // would leave its file in.
    const QString config = QStringLiteral("%YAML 1.1\n---\n"
                                          "connection: &drive\n"
                                          "  accepter: %1\n"
                                          "  connector: serialdev(nouucplock=true),%2,9600n81,local\n"
                                          "  options:\n"
                                          "    kickolduser: true\n"
                                          "    chardelay: false\n")
                               .arg(accepter, device_);
    const QString configPath = dir_.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size())
        return failed(QStringLiteral("cannot write %1").arg(configPath));
    file.close();

    process_.setProgram(ser2net);
    process_.setArguments({QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"), configPath,
                           QStringLiteral("-P"), dir_.filePath(QStringLiteral("ser2net.pid"))});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    if (!process_.waitForStarted(5000))
        return failed(QStringLiteral("ser2net does not start: ") + process_.errorString());
    // Ready once its port takes a connection.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        if (process_.state() != QProcess::Running)
            return failed(QStringLiteral("ser2net ended: ") + QString::fromLocal8Bit(process_.readAll()));
        QThread::msleep(20);
    }
    return failed(QStringLiteral("ser2net does not listen: ") + QString::fromLocal8Bit(process_.readAll()));
}

void Ser2NetProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(3000);
}

QString Ser2NetProcess::portName() const
{
    return (mode_ == Mode::Raw ? QStringLiteral("tcp://127.0.0.1:%1") : QStringLiteral("rfc2217://127.0.0.1:%1")).arg(port_);
}
