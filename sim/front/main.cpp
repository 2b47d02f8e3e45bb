/*
 * Turns the command line into SimServer::Options and the SimConfig inside them, checking each
 * value and ending the program with status 2 on bad usage. Options absent from the command line
 * keep the defaults of a default-constructed SimConfig and Options. An optional replay log is
 * loaded before the server starts; a log that fails to load ends the program with status 1. The
 * server is then started and the Qt event loop runs until it exits, and its result becomes the
 * process's exit code.
 */
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Exit status 2 marks a usage error, apart from the status 1 that main returns when the replay log
// or the server start fails; [[noreturn]] lets callers go on without a return after the call.
[[noreturn]] void usageError(const QString &message)
{
    std::fprintf(stderr, "vantor-drive-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// An absent option yields the fallback unchanged. Base 0 lets toInt read C-style prefixes, so
// "0xE800" gives 59392. A value that does not parse or lies outside minimum..maximum ends the
// program: "--pole-pairs 40" against the range 1..32 exits with status 2.
int intOption(const QCommandLineParser &parser, const QString &name, int minimum, int maximum, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok, 0);
    if (!ok || v < minimum || v > maximum)
        usageError(QStringLiteral("--%1: expected a number from %2 to %3, got \"%4\"")
                       .arg(name).arg(minimum).arg(maximum).arg(parser.value(name)));
    return v;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantor-drive-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Vantor drive on a pseudo-terminal. Prints \"PTY <device>\" and answers the drive "
        "protocol there. Commands on standard input, one a line: drop N, corrupt N, garbage N, "
        "delay MS, silent on|off, vanish MS, noack [N], corrupt-block B, loader-silent on|off, endat-checksum on|off, calibration-fail on|off, clear, enable AXIS on|off, "
        "set AXIS PARAM VALUE, get AXIS PARAM, analog AXIS VOLTS|off, load AXIS NM, history AXIS, peek AXIS ADDRESS COUNT, "
        "loader AXIS, writes AXIS, turnaround MS|MIN-MAX, echo on|off, help, quit. "
        "Ends on \"quit\", SIGTERM or SIGINT; the end of standard input ends it only with --quit-on-eof."));
    parser.addHelpOption();
    // The help texts show the same numbers that the options fall back on, because o.config below
    // also starts as a default-constructed SimConfig.
    const SimConfig defaults;
    const QList<QCommandLineOption> options = {
        {QStringLiteral("axes"), QStringLiteral("Axis numbers on the line, e.g. 1,4 (default 1)."), QStringLiteral("list")},
        {QStringLiteral("firmware"), QStringLiteral("Firmware version (default %1).").arg(defaults.firmwareVersion), QStringLiteral("n")},
        {QStringLiteral("motor"), QStringLiteral("Motor kind: 0 brushless, 1 asynchronous (default 0)."), QStringLiteral("n")},
        {QStringLiteral("feedback"), QStringLiteral("Feedback kind: 0 resolver, 1 encoder, 2 Hiperface, 3 ABZ+UVW, 4 EnDat, 5 REXROTH (default 0)."), QStringLiteral("n")},
        {QStringLiteral("pole-pairs"), QStringLiteral("Motor pole pairs, 1..32 (default %1).").arg(defaults.polePairs), QStringLiteral("n")},
        {QStringLiteral("encoder-type"), QStringLiteral("Encoder type code in parameter 14 with Hiperface (default 39, SRM 1024) or EnDat feedback (default 0xE800, multiturn 2048)."), QStringLiteral("n")},
        {QStringLiteral("abilities"), QStringLiteral("Firmware abilities bits (default %1, with bit 11 for Hiperface and bit 13 for EnDat feedback).").arg(defaults.abilities), QStringLiteral("n")},
        {QStringLiteral("max-current"), QStringLiteral("Maximum drive current in A (default %1).").arg(defaults.maxCurrent), QStringLiteral("n")},
        {QStringLiteral("nominal-current"), QStringLiteral("Nominal drive current in A (default %1).").arg(defaults.nominalCurrent), QStringLiteral("n")},
        {QStringLiteral("voltage"), QStringLiteral("Line voltage in V (default %1).").arg(defaults.lineVoltage), QStringLiteral("n")},
        {QStringLiteral("paced"), QStringLiteral("Time every byte as at 9600 baud.")},
        {QStringLiteral("block-reply-etx"), QStringLiteral("End block replies with ETX instead of their check character.")},
        {QStringLiteral("half-duplex"), QStringLiteral("With --paced: an RS-485 two-wire line, where bytes the tool sends while the drive sends collide (both are garbled).")},
        {QStringLiteral("turnaround"), QStringLiteral("Each reply starts MS after its request is complete; MIN-MAX draws it anew for every reply (0 to 1000 ms)."), QStringLiteral("ms|min-max")},
        {QStringLiteral("echo"), QStringLiteral("Every byte the tool sends comes back to it, as from a two-wire RS-485 adapter that hears itself.")},
        {QStringLiteral("fault"), QStringLiteral("Fault from the start, repeatable: drop=N, corrupt=N, garbage=N, delay=MS, silent, vanish=MS, lose-write=N, lose-ack=N, drop-read=P, "
                                                    "noack=N, corrupt-block=B, loader-silent, endat-checksum, calibration-fail."), QStringLiteral("name[=arg]")},
        {QStringLiteral("link"), QStringLiteral("Keep a symbolic link to the current pseudo-terminal here."), QStringLiteral("path")},
        {QStringLiteral("tcp"), QStringLiteral("Listen on ADDRESS:PORT (e.g. 127.0.0.1:4001; port 0 picks a free one) for one raw TCP client instead of opening a pseudo-terminal; prints \"TCP ADDRESS:PORT\"."), QStringLiteral("address:port")},
        {QStringLiteral("quit-on-eof"), QStringLiteral("End when standard input ends (for a parent process).")},
        {QStringLiteral("replay"), QStringLiteral("Answer each request with the reply a line log (JSON lines) recorded for it, in order; "
                                                     "other requests get the model's answer."), QStringLiteral("log")},
        {QStringLiteral("strict"), QStringLiteral("With --replay: requests the log never saw get no answer.")},
    };
    parser.addOptions(options);
    // QCommandLineParser::process handles --help and unknown options itself, so only positional
    // arguments remain to be rejected here.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    SimServer::Options o;
    // The default axis list {1} is replaced only when --axes is given. Empty parts are skipped, so
    // "1,,4" gives {1, 4}. A repeated axis or one outside 1..15 is rejected, and "," alone leaves
    // the list empty, which is rejected too.
    if (parser.isSet(QStringLiteral("axes"))) {
        o.axes.clear();
        for (const QString &part : parser.value(QStringLiteral("axes")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int axis = part.trimmed().toInt(&ok);
            if (!ok || axis < 1 || axis > 15 || o.axes.contains(axis))
                usageError(QStringLiteral("--axes: expected distinct axis numbers 1..15, got \"%1\"").arg(part));
            o.axes.append(axis);
        }
        if (o.axes.isEmpty())
            usageError(QStringLiteral("--axes: no axis given"));
    }
    SimConfig &c = o.config;
    c.firmwareVersion = intOption(parser, QStringLiteral("firmware"), -32768, 65535, c.firmwareVersion);
    c.motorType = intOption(parser, QStringLiteral("motor"), 0, 15, c.motorType);
    c.feedbackType = intOption(parser, QStringLiteral("feedback"), 0, 15, c.feedbackType);
    c.polePairs = intOption(parser, QStringLiteral("pole-pairs"), 1, 32, c.polePairs);
    c.encoderType = intOption(parser, QStringLiteral("encoder-type"), 0, 65535, c.encoderType);
    // A drive with a serial-protocol feedback has the firmware for it.
    if (c.feedbackType == SimSetupTools::HiperfaceFeedback)
        c.abilities |= 1 << 11;
    else if (c.feedbackType == SimSetupTools::EnDatFeedback)
        c.abilities |= 1 << 13;
    // The ability bit for the feedback kind is set before --abilities is read, so it only reaches
    // the fallback. For example, --feedback 4 alone gives the default abilities with 0x2000 added,
    // while an explicit --abilities replaces the whole value, bit included.
    c.abilities = intOption(parser, QStringLiteral("abilities"), -32768, 65535, c.abilities);
    c.maxCurrent = intOption(parser, QStringLiteral("max-current"), 0, 32767, c.maxCurrent);
    c.nominalCurrent = intOption(parser, QStringLiteral("nominal-current"), 0, 32767, c.nominalCurrent);
    c.lineVoltage = intOption(parser, QStringLiteral("voltage"), 0, 32767, c.lineVoltage);
    o.paced = parser.isSet(QStringLiteral("paced"));
    c.blockReplyEndsWithEtx = parser.isSet(QStringLiteral("block-reply-etx"));
    o.halfDuplex = parser.isSet(QStringLiteral("half-duplex"));
    // A turnaround that parses becomes the minimum and maximum reply delay in microseconds; the
    // parser's error text follows "--" in the usage message.
    if (parser.isSet(QStringLiteral("turnaround"))) {
        QString error;
        const auto range = SimLine::parseTurnaround(parser.value(QStringLiteral("turnaround")), &error);
        if (!range)
            usageError(QStringLiteral("--") + error);
        o.turnaroundMinUs = range->first;
        o.turnaroundMaxUs = range->second;
    }
    o.echo = parser.isSet(QStringLiteral("echo"));
    // --fault may be given many times. Names that SimSetupTools recognises set a flag in
    // SimConfig: the EnDat checksum flag for EnDatChecksum, and the calibration flag for any other
    // setup fault. All other names become line faults, appended in command-line order.
    for (const QString &text : parser.values(QStringLiteral("fault"))) {
        QString error;
        if (SimSetupTools::isFaultName(text)) {
            const auto setupFault = SimSetupTools::parseFault(text, &error);
            if (!setupFault)
                usageError(QStringLiteral("--fault: %1").arg(error));
            if (setupFault->first == SimSetupTools::Fault::EnDatChecksum)
                c.endatChecksumFault = setupFault->second;
            else
                c.calibrationFault = setupFault->second;
            continue;
        }
        const auto fault = SimLine::parseFault(text, &error);
        if (!fault)
            usageError(QStringLiteral("--fault: %1").arg(error));
        o.faults.append(*fault);
    }
    o.linkPath = parser.value(QStringLiteral("link"));
    o.quitOnInputEnd = parser.isSet(QStringLiteral("quit-on-eof"));
    o.tcpAddress = parser.value(QStringLiteral("tcp"));
    // "--tcp" with an empty value is rejected here, because an empty tcpAddress is what selects
    // the pseudo-terminal.
    if (parser.isSet(QStringLiteral("tcp")) && o.tcpAddress.isEmpty())
        usageError(QStringLiteral("--tcp: expected ADDRESS:PORT"));
    // --strict only changes how replayed requests are answered, so it is refused without --replay.
    if (parser.isSet(QStringLiteral("strict")) && !parser.isSet(QStringLiteral("replay")))
        usageError(QStringLiteral("--strict: only with --replay"));
    // A log that fails to load returns status 1, not 2, since the arguments themselves were valid.
    // The reply and request counts go to standard error, leaving standard output to the
    // machine-readable lines.
    if (parser.isSet(QStringLiteral("replay"))) {
        o.replay = std::make_shared<SimReplay>();
        QString error;
        if (!o.replay->load(parser.value(QStringLiteral("replay")), &error)) {
            std::fprintf(stderr, "vantor-drive-sim: --replay %s\n", qPrintable(error));
            return 1;
        }
        o.replayStrict = parser.isSet(QStringLiteral("strict"));
        std::fprintf(stderr, "vantor-drive-sim: replaying %d recorded replies to %d requests\n", o.replay->replies(),
                     o.replay->requests());
    }

    // The server lives on main's stack, so it outlasts app.exec(). A failed start is reported on
    // standard error and returns 1 without entering the event loop.
    SimServer server(o);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "vantor-drive-sim: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
