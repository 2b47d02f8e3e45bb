#include "link/SerialTransport.h"

#include "core/InputText.h"

#include "link/PortSettings.h"

#include <QThread>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void SteadyClock::sleepUs(qint64 us)
{
    if (us > 0)
        QThread::usleep(quint64(us));
}

QString SerialDeviceForPort(int portNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

SerialTransport::SerialTransport()
{
    (void)configure(QStringLiteral("9600,n,8,1"));
}

bool SerialTransport::configure(const QString &settings)
{
    const std::optional<PortSettings> parsed = ParsePortSettings(settings);
    if (!parsed)
        return false;
    return m_port.setBaudRate(parsed->baudRate) && m_port.setParity(parsed->parity)
        && m_port.setDataBits(parsed->dataBits) && m_port.setStopBits(parsed->stopBits)
        && m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialTransport::open(const QString &device)
{
    if (m_port.isOpen())
        m_port.close();
    // The system reads a device name up to its first NUL: a name with a control
    // character in it would open another device than the one named.
    if (InputText::HoldsControlCharacter(device)) {
        m_openFailure = {QSerialPort::UnknownError, 0, QStringLiteral("the port name holds a control character")};
        return false;
    }
    m_port.setPortName(device);
    m_port.clearError();
    m_lastEvent = 0;
    m_openFailure = {};
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_openFailure = describeFailure(device, errno);
        return false;
    }
    // Drop anything a previous user of the line left behind.
    m_port.clear(QSerialPort::AllDirections);
    m_port.clearError();
    return true;
}

OpenFailure SerialTransport::describeFailure(const QString &device, int openErrno) const
{
    OpenFailure failure{m_port.error(), openErrno, m_port.errorString()};
#ifdef Q_OS_UNIX
    // errno after the open may come from the port's lock file rather than the device,
    // so ask the device itself: is it there, and may this user read and write it?
    const QByteArray path = device.toLocal8Bit();
    struct stat info;
    if (::stat(path.constData(), &info) != 0) {
        failure.systemError = errno;
    } else if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0) {
        failure.systemError = errno;
    } else if (failure.error == QSerialPort::PermissionError) {
        // The device is open to us, yet refused: another program holds it
        // (its lock file, or an exclusive open).
        failure.systemError = EBUSY;
    }
#else
    Q_UNUSED(device);
#endif
    return failure;
}

void SerialTransport::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialTransport::checkPort()
{
    switch (m_port.error()) {
    case QSerialPort::NoError:
        return m_port.isOpen();
    case QSerialPort::TimeoutError:
        m_port.clearError();
        return m_port.isOpen();
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
    case QSerialPort::UnknownError:
        // The device went away (or floods read errors): stop using it until reopened.
        m_port.close();
        return false;
    default:
        m_lastEvent = int(m_port.error());
        m_port.clearError();
        return m_port.isOpen();
    }
}

bool SerialTransport::clearInput()
{
    if (!m_port.isOpen())
        return false;
    m_port.clear(QSerialPort::Input);
    return checkPort();
}

bool SerialTransport::clearOutput()
{
    if (!m_port.isOpen())
        return false;
    m_port.clear(QSerialPort::Output);
    return checkPort();
}

bool SerialTransport::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size()) {
        checkPort();
        return false;
    }
    // Blocking style: hand the bytes to the system before returning.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(1000)) {
            const bool usable = checkPort();
            return usable && m_port.bytesToWrite() == 0;
        }
    }
    return checkPort();
}

qint64 SerialTransport::bytesWaiting()
{
    if (!m_port.isOpen())
        return 0;
    // Pull in what the system already holds, without waiting.
    m_port.waitForReadyRead(0);
    if (!checkPort())
        return 0;
    return m_port.bytesAvailable();
}

QByteArray SerialTransport::read(qint64 maxBytes)
{
    if (!m_port.isOpen())
        return {};
    const QByteArray bytes = m_port.read(maxBytes);
    checkPort();
    return bytes;
}

bool SerialTransport::waitForInput(qint64 timeoutUs)
{
    if (!m_port.isOpen())
        return false;
    const int ms = int(qMax<qint64>(0, (timeoutUs + 999) / 1000));
    m_port.waitForReadyRead(ms);
    return checkPort();
}
