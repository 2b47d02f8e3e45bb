#pragma once

#include <QSerialPort>
#include <QString>

struct OpenFailure;

// Why a serial port could not be opened, in words a person can act on.
enum class PortProblem { None, Missing, Busy, NoPermission, Other };

// The platform's causes: the port's error, and the system error number (errno on
// Linux; 0 when unknown) that tells apart what Qt reports alike.
PortProblem ClassifyPortProblem(QSerialPort::SerialPortError error, int systemError);

// The message for a port that failed to open; empty for PortProblem::None.
// platformText is the port's own description, shown for causes without a plain name.
QString PortProblemText(PortProblem problem, const QString &portName, const QString &platformText = QString());

// What the serial link window says when opening portName failed: " already used" when the
// port is busy or the transport cannot tell why, with the cause when it is known;
// the cause alone for a missing port, a refused permission or another fault.
QString PortOpenFailureText(const QString &portName, const OpenFailure &failure);
