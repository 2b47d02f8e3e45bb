/*
 * Turns a failed serial port open into a message the user can act on. ClassifyPortProblem reduces
 * the Qt error and the system error number to one PortProblem, and PortProblemText puts each
 * problem into words around the port name. PortOpenFailureText joins the two for the transport's
 * OpenFailure and adds the "already used" line the serial link window shows when the port is busy
 * or the cause is unknown.
 */
#include "connection/PortProblem.h"

#include "link/Transport.h"

#include <cerrno>

// The errno switch runs first so that it wins. For example, Qt's OpenError with systemError EACCES
// gives NoPermission, not Busy. A systemError of 0 matches no case, so the Qt error decides.
PortProblem ClassifyPortProblem(QSerialPort::SerialPortError error, int systemError)
{
    // The system's number is the plainer cause: Qt reports a busy device and several
    // others alike as OpenError or ResourceError.
    switch (systemError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortProblem::Missing;
    case EBUSY:
        return PortProblem::Busy;
    case EACCES:
    case EPERM:
        return PortProblem::NoPermission;
    default:
        break;
    }
    // Reached only when the system number is 0 or not one of those listed above.
    switch (error) {
    case QSerialPort::NoError:
        return PortProblem::None;
    case QSerialPort::DeviceNotFoundError:
        return PortProblem::Missing;
    case QSerialPort::PermissionError:
        return PortProblem::NoPermission;
    case QSerialPort::OpenError:
        return PortProblem::Busy; // "already open" here or elsewhere
    // Every other Qt error becomes Other, which PortProblemText words with the platform's own
    // text.
    default:
        return PortProblem::Other;
    }
}

QString PortProblemText(PortProblem problem, const QString &portName, const QString &platformText)
{
    switch (problem) {
    case PortProblem::None:
        return QString();
    case PortProblem::Missing:
        return portName + QStringLiteral(": no such port on this machine. Is the adapter plugged in? "
                                         "The ports this machine has are listed under \"Other\".");
    case PortProblem::Busy:
        return portName + QStringLiteral(" is in use by another program. Close it, or choose another port.");
    case PortProblem::NoPermission:
        return portName + QStringLiteral(": no permission to open it. Join the group \"dialout\" "
                                         "(sudo usermod -aG dialout $USER), then log in again.");
    case PortProblem::Other:
        break;
    }
    // Other, and any value not handled above, ends here. "COM3" with empty platformText gives
    // "COM3 cannot be opened." and otherwise "COM3 cannot be opened: " followed by the text.
    return portName + QStringLiteral(" cannot be opened")
        + (platformText.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + platformText);
}

QString PortOpenFailureText(const QString &portName, const OpenFailure &failure)
{
    // Both errors clear gives None, and the window then shows the bare "already used" line.
    const PortProblem problem = ClassifyPortProblem(failure.error, failure.systemError);
    const QString alreadyUsed = portName + QStringLiteral(" already used");
    switch (problem) {
    case PortProblem::None:
        return alreadyUsed;
    case PortProblem::Busy:
        // Busy gets two lines. EBUSY on /dev/ttyUSB0 gives "/dev/ttyUSB0 already used", then the
        // in-use sentence, and the platform text is dropped.
        return alreadyUsed + QLatin1Char('\n') + PortProblemText(problem, portName);
    default:
        // Missing, NoPermission and Other pass the transport's text on, but only Other shows it.
        return PortProblemText(problem, portName, failure.text);
    }
}
