/*
 * Runs one text command of the control channel against a SimLine and returns its reply.
 * runControlCommand splits the line on whitespace, lowercases the verb and tries handlers in
 * order: quit, help, turnaround, echo, clear, setup-tool faults, enable, set/get, then
 * runLoaderCommand, and last the line faults parsed by SimLine::parseFault. A handler that reads
 * or changes state first calls line.advanceTo(nowUs), so bytes and axis events due before the
 * command are handled under the old state. A rejected command comes back with ok false and a reply
 * starting "ERR ".
 */
#include "SimControl.h"

#include "SimLine.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A load beyond any the motor could hold is a typing error.
constexpr double MaxLoadTorque = 100.0;

// Failure result: ok false, quit false, and the text after "ERR ".
ControlResult error(const QString &text)
{
    return {false, false, QStringLiteral("ERR ") + text};
}

// Parses text as an int within minimum to maximum inclusive; on failure *value is left untouched.
// Base 0 follows the C convention, so a leading zero reads as octal: "010" gives 8.
bool toNumber(const QString &text, int minimum, int maximum, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 0); // decimal, or hex with 0x
    if (!ok || v < minimum || v > maximum)
        return false;
    *value = v;
    return true;
}

// The commands of the command input, the load, the write history and the program memory.
std::optional<ControlResult> runLoaderCommand(SimLine &line, const QString &verb, const QStringList &words,
                                              qint64 nowUs)
{
    // One loader verb: its name, the exact word count including the verb itself, and the usage
    // text sent back when the count differs.
    struct Usage
    {
        const char *verb;
        int words;
        const char *text;
    };
    static const Usage usages[] = {
        {"analog", 3, "usage: analog AXIS VOLTS|off"},
        {"history", 2, "usage: history AXIS"},
        {"load", 3, "usage: load AXIS NM"},
        {"peek", 4, "usage: peek AXIS ADDRESS COUNT"},
        {"loader", 2, "usage: loader AXIS"},
        {"writes", 2, "usage: writes AXIS"},
    };
    const Usage *usage = nullptr;
    for (const Usage &u : usages)
        if (verb == QLatin1String(u.verb))
            usage = &u;
    // No match returns nullopt, which lets runControlCommand go on to the line faults.
    if (!usage)
        return std::nullopt;
    // Example: "peek 1 0 16" is four words; "peek 1 0" gets the usage text.
    if (words.size() != usage->words)
        return error(QString::fromLatin1(usage->text));
    int axisNumber = 0;
    // The axis must parse as 1 to 15 and exist on the line; "0x2" reaches axis 2.
    if (!toNumber(words[1], 1, 15, &axisNumber) || !line.axis(axisNumber))
        return error(QStringLiteral("no axis %1 on the line").arg(words[1]));
    // Catching the line up first makes the command take effect at nowUs, after whatever was due
    // before it.
    line.advanceTo(nowUs);
    DriveModel &drive = *line.axis(axisNumber);

    if (verb == QLatin1String("analog")) {
        // "off" matches in any case and unwires the input; any other word must be a voltage.
        if (words[2].toLower() == QLatin1String("off")) {
            drive.applyAnalogVoltage(std::nullopt);
            return ControlResult{true, false, QStringLiteral("OK analog %1 off").arg(axisNumber)};
        }
        bool ok = false;
        const double volts = words[2].toDouble(&ok);
        // Accepted range is −10 to 10 V inclusive; "12" or "abc" gets "bad voltage".
        if (!ok || volts < -10.0 || volts > 10.0)
            return error(QStringLiteral("bad voltage %1").arg(words[2]));
        drive.applyAnalogVoltage(volts);
        return ControlResult{true, false, QStringLiteral("OK analog %1 %2").arg(axisNumber).arg(volts)};
    }
    if (verb == QLatin1String("load")) {
        bool ok = false;
        const double newtonMetres = words[2].toDouble(&ok);
        // A torque of either sign is accepted up to 100 N·m in magnitude.
        if (!ok || std::fabs(newtonMetres) > MaxLoadTorque)
            return error(QStringLiteral("bad torque %1").arg(words[2]));
        drive.motor().setLoadTorque(newtonMetres);
        return ControlResult{true, false, QStringLiteral("OK load %1 %2").arg(axisNumber).arg(newtonMetres)};
    }
    if (verb == QLatin1String("history")) {
        // Each noted write becomes " time:value" in the order noted: writes of 5 at 1000 µs and 0
        // at 2000 µs give "HISTORY 1 1000:5 2000:0".
        QString text = QStringLiteral("HISTORY %1").arg(axisNumber);
        for (const SimCommandInput::Write &w : drive.commandInput().history())
            text += QStringLiteral(" %1:%2").arg(w.timeUs).arg(w.value);
        return ControlResult{true, false, text};
    }
    // Only write requests addressed to this axis are listed, each as "parameter:value", after
    // their count.
    if (verb == QLatin1String("writes")) {
        QStringList items;
        for (const SimLine::LineWrite &w : line.writes())
            if (w.axis == axisNumber)
                items << QStringLiteral("%1:%2").arg(w.number).arg(w.value);
        // trimmed() drops the trailing space left when nothing was written, giving "WRITES 2 0".
        return ControlResult{true, false, QStringLiteral("WRITES %1 %2 %3").arg(axisNumber).arg(items.size())
                                              .arg(items.join(QLatin1Char(' '))).trimmed()};
    }
    if (verb == QLatin1String("peek")) {
        int address = 0;
        int count = 0;
        // The address range is 0 to size − 1; max() keeps the bound valid for an empty memory,
        // which the size check then rejects.
        const int size = int(drive.programMemory().size());
        if (!toNumber(words[2], 0, std::max(size - 1, 0), &address) || size == 0)
            return error(QStringLiteral("bad address %1").arg(words[2]));
        // COUNT may not run past the end: with 0x40000 bytes, address 0x3FFFC allows at most 4.
        // The bytes come back as upper-case hex.
        if (!toNumber(words[3], 1, std::min(256, size - address), &count))
            return error(QStringLiteral("bad count %1").arg(words[3]));
        return ControlResult{true, false, QStringLiteral("PROGRAM %1 %2 %3")
                                              .arg(axisNumber)
                                              .arg(address)
                                              .arg(QString::fromLatin1(drive.programMemory().mid(address, count).toHex().toUpper()))};
    }
    // Only "loader" is left here: it reports whether the loader is active and how many frames it
    // has programmed.
    return ControlResult{true, false, QStringLiteral("LOADER %1 %2 FRAMES %3")
                                          .arg(axisNumber)
                                          .arg(drive.loader().active() ? QStringLiteral("on") : QStringLiteral("off"))
                                          .arg(drive.loader().framesProgrammed())};
}

} // namespace

ControlResult runControlCommand(SimLine &line, const QString &command, qint64 nowUs)
{
    const QStringList words = command.trimmed().split(QRegularExpression(QStringLiteral("\\s+")),
                                                      Qt::SkipEmptyParts);
    // A blank or whitespace-only line yields the default result: ok, no quit, empty reply.
    if (words.isEmpty())
        return {};
    // Verbs match in any case, so "QUIT" quits and "Set" sets.
    const QString verb = words[0].toLower();

    // quit only stands alone; "quit now" ends as an unknown command.
    if (verb == QLatin1String("quit") && words.size() == 1)
        return {true, true, QStringLiteral("OK quit")};

    if (verb == QLatin1String("help"))
        return {true, false, QStringLiteral("OK commands: drop N, corrupt N, garbage N, delay MS, silent on|off, "
                                            "vanish MS, lose-write N, lose-ack N, drop-read P, noack [N], corrupt-block B, loader-silent on|off, "
                                            "endat-checksum on|off, calibration-fail on|off, clear, enable AXIS on|off, "
                                            "set AXIS PARAM VALUE, get AXIS PARAM, analog AXIS VOLTS|off, load AXIS NM, history AXIS, "
                                            "peek AXIS ADDRESS COUNT, loader AXIS, writes AXIS, turnaround MS|MIN-MAX, echo on|off, quit")};

    if (verb == QLatin1String("turnaround")) {
        QString message;
        // parseTurnaround gives the range in µs and, on a bad word, the message; a wrong word
        // count skips it and yields the usage text.
        const auto range = words.size() == 2 ? SimLine::parseTurnaround(words[1], &message) : std::nullopt;
        if (!range)
            return error(words.size() == 2 ? message : QStringLiteral("usage: turnaround MS|MIN-MAX"));
        line.advanceTo(nowUs);
        line.setTurnaround(range->first, range->second);
        // The reply turns µs back into ms: "turnaround 5" answers "OK turnaround 5-5".
        return {true, false, QStringLiteral("OK turnaround %1-%2").arg(range->first / 1000).arg(range->second / 1000)};
    }

    if (verb == QLatin1String("echo")) {
        const QString state = words.size() == 2 ? words[1].toLower() : QString();
        if (state != QLatin1String("on") && state != QLatin1String("off"))
            return error(QStringLiteral("usage: echo on|off"));
        line.advanceTo(nowUs);
        line.setEcho(state == QLatin1String("on"));
        return {true, false, QStringLiteral("OK echo %1").arg(state)};
    }

    // Ends the line's faults and the setup-tool faults of every axis; "clear" with extra words
    // falls through to the later handlers.
    if (verb == QLatin1String("clear") && words.size() == 1) {
        line.advanceTo(nowUs);
        line.clearFaults();
        for (int a : line.axisNumbers())
            line.axis(a)->setupTools().clearFaults();
        return {true, false, QStringLiteral("OK clear")};
    }

    // Setup-tool faults are recognised from the whole command text and set on every axis at once.
    if (SimSetupTools::isFaultName(command)) {
        QString message;
        const auto fault = SimSetupTools::parseFault(command, &message);
        if (!fault)
            return error(message);
        line.advanceTo(nowUs);
        for (int a : line.axisNumbers())
            line.axis(a)->setupTools().setFault(fault->first, fault->second);
        return {true, false, QStringLiteral("OK %1 %2").arg(SimSetupTools::faultName(fault->first),
                                                            fault->second ? QStringLiteral("on") : QStringLiteral("off"))};
    }

    if (verb == QLatin1String("enable")) {
        int axisNumber = 0;
        const QString state = words.size() == 3 ? words[2].toLower() : QString();
        // The word count is checked before the state word is used, so "enable 1" gets the usage
        // text.
        if (words.size() != 3 || (state != QLatin1String("on") && state != QLatin1String("off")))
            return error(QStringLiteral("usage: enable AXIS on|off"));
        if (!toNumber(words[1], 1, 15, &axisNumber) || !line.axis(axisNumber))
            return error(QStringLiteral("no axis %1 on the line").arg(words[1]));
        line.advanceTo(nowUs);
        line.axis(axisNumber)->setupTools().setEnabled(state == QLatin1String("on"));
        return {true, false, QStringLiteral("OK enable %1 %2").arg(axisNumber).arg(state)};
    }

    if (verb == QLatin1String("set") || verb == QLatin1String("get")) {
        // set takes AXIS PARAM VALUE after the verb, get only AXIS PARAM.
        const int expected = verb == QLatin1String("set") ? 4 : 3;
        if (words.size() != expected)
            return error(verb == QLatin1String("set") ? QStringLiteral("usage: set AXIS PARAM VALUE")
                                                      : QStringLiteral("usage: get AXIS PARAM"));
        int axisNumber = 0;
        int number = 0;
        if (!toNumber(words[1], 1, 15, &axisNumber) || !line.axis(axisNumber))
            return error(QStringLiteral("no axis %1 on the line").arg(words[1]));
        // Parameter numbers run from 0 to DriveModel::ParameterCount − 1.
        if (!toNumber(words[2], 0, DriveModel::ParameterCount - 1, &number))
            return error(QStringLiteral("no parameter %1").arg(words[2]));
        line.advanceTo(nowUs);
        DriveModel *model = line.axis(axisNumber);
        if (verb == QLatin1String("get"))
            return {true, false, QStringLiteral("VALUE %1 %2 %3").arg(axisNumber).arg(number).arg(model->parameter(number))};
        int value = 0;
        // The value is stored as a 16-bit pattern: 65535 becomes −1 and 0x8000 becomes −32768.
        if (!toNumber(words[3], -32768, 65535, &value)) // 16-bit patterns accepted too
            return error(QStringLiteral("bad value %1").arg(words[3]));
        model->setParameter(number, qint16(quint16(value)));
        // The reply reads the parameter back from the model rather than repeating VALUE.
        return {true, false, QStringLiteral("OK set %1 %2 %3").arg(axisNumber).arg(number).arg(model->parameter(number))};
    }

    // Loader verbs are tried only after every verb above has declined the command.
    if (const auto loaderReply = runLoaderCommand(line, verb, words, nowUs))
        return *loaderReply;

    // Only these verbs go on to SimLine::parseFault; anything else is an unknown command.
    static const QStringList faultNames = {QStringLiteral("drop"),    QStringLiteral("corrupt"),
                                           QStringLiteral("garbage"), QStringLiteral("delay"),
                                           QStringLiteral("silent"),  QStringLiteral("vanish"),
                                           QStringLiteral("noack"),   QStringLiteral("corrupt-block"),
                                           QStringLiteral("loader-silent"), QStringLiteral("lose-write"),
                                           QStringLiteral("lose-ack"), QStringLiteral("drop-read")};
    if (!faultNames.contains(verb))
        return error(QStringLiteral("unknown command: %1").arg(words[0]));

    QString message;
    // parseFault reads the full command, name and argument, and explains a bad one in message.
    const auto fault = SimLine::parseFault(command, &message);
    if (!fault)
        return error(message);
    line.injectFault(*fault, nowUs);
    QString text = QStringLiteral("OK ") + SimLine::faultName(fault->kind);
    // The two silent kinds answer on or off, the rest their number: a bare "drop" replies "OK drop
    // 1".
    if (fault->kind == SimLine::FaultKind::Silent || fault->kind == SimLine::FaultKind::LoaderSilent)
        text += fault->argument ? QStringLiteral(" on") : QStringLiteral(" off");
    else
        text += QLatin1Char(' ') + QString::number(fault->argument);
    return {true, false, text};
}
