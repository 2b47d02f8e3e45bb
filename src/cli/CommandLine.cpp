/*
 * Turns the program's arguments into a command word, positional words, option values and switches,
 * and parses numbers for the commands. Parse works in two passes. The first splits the words, and
 * because the command may come after its options, any name that some command takes as a value
 * option swallows the next word. Once the command word is known and found in the table, the second
 * pass checks every option against the common sets and that command's row. Every bad input throws
 * UsageError.
 */
#include "cli/CommandLine.h"

#include "cli/CommandTable.h"
#include "cli/VantorCtl.h"
#include "core/InputText.h"

#include <cmath>
#include <optional>
#include <utility>

namespace VantorCtl
{
namespace
{
// Options of every command; each command's own are in its row of the command table.
const QSet<QString> CommonValueOptions = {QStringLiteral("port"), QStringLiteral("axis"), QStringLiteral("settings"),
                                          QStringLiteral("retries"), QStringLiteral("log"), QStringLiteral("echo")};
// Switches are options without a value; "-h" on the command line is also stored as "help".
const QSet<QString> CommonSwitches = {QStringLiteral("json"), QStringLiteral("overlapped"), QStringLiteral("no-overlapped"),
                                      QStringLiteral("help")};

// With no command entry, only the common options are accepted.
bool TakesValue(const Command *command, const QString &name)
{
    return CommonValueOptions.contains(name) || (command && command->valueOptions.contains(name));
}

bool TakesSwitch(const Command *command, const QString &name)
{
    return CommonSwitches.contains(name) || (command && command->switches.contains(name));
}

// Value options have one name across all commands, so "--name VALUE" is read
// before the command is known.
bool TakesValueAnywhere(const QString &name)
{
    if (CommonValueOptions.contains(name))
        return true;
    // The scan covers every row of the command table, so a name that any command uses as a value
    // option takes the next word here.
    for (const Command &command : Commands())
        if (command.valueOptions.contains(name))
            return true;
    return false;
}
} // namespace

CommandLine Parse(const QStringList &arguments)
{
    CommandLine line;
    // The command is the first word that is neither an option nor an option's value.
    QStringList pending = arguments;
    QList<std::pair<QString, std::optional<QString>>> options;
    for (int i = 0; i < pending.size(); ++i) {
        const QString &arg = pending[i];
        // "-h" is the only short form; other words with a single dash, such as "-5", fall through
        // to become the command or a positional word.
        if (arg == QLatin1String("-h")) {
            line.switches.insert(QStringLiteral("help"));
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            const qsizetype eq = arg.indexOf(u'=');
            // For "--axis=3", eq is 6, so the name is mid(2, 4) = "axis" and the value is "3";
            // "--axis=" gives an empty value.
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            if (eq >= 0) {
                options.append({name, arg.mid(eq + 1)});
            } else if (TakesValueAnywhere(name)) {
                if (i + 1 >= pending.size())
                    throw UsageError{QStringLiteral("--%1 needs a value").arg(name)};
                // The next word is taken whatever it looks like, so "--log --json" names a log
                // file called "--json".
                options.append({name, pending[++i]});
            } else {
                // Names without a value are only recorded here; whether they are real switches is
                // decided after the command is known.
                options.append({name, std::nullopt});
            }
        } else if (line.command.isEmpty()) {
            line.command = arg;
        } else {
            line.positional.append(arg);
        }
    }
    // Without a command word, no table entry is looked up.
    if (!line.command.isEmpty()) {
        line.entry = FindCommand(line.command);
        if (!line.entry)
            throw UsageError{QStringLiteral("unknown command \"%1\" (see vantorctl --help)").arg(line.command)};
    }
    // Options are checked in the order they were given, and the first one that does not fit
    // throws.
    for (const auto &[name, value] : options) {
        if (value) {
            if (!TakesValue(line.entry, name))
                throw UsageError{QStringLiteral("unknown option --%1%2").arg(name, line.command.isEmpty() ? QString() : QStringLiteral(" for ") + line.command)};
            line.values.insert(name, *value);
        } else {
            // A bare name that this command knows only as a value option gets the "needs a value"
            // message instead of "unknown option".
            if (!TakesSwitch(line.entry, name))
                throw UsageError{TakesValue(line.entry, name)
                                     ? QStringLiteral("--%1 needs a value").arg(name)
                                     : QStringLiteral("unknown option --%1%2").arg(name, line.command.isEmpty() ? QString() : QStringLiteral(" for ") + line.command)};
            line.switches.insert(name);
        }
    }
    return line;
}

namespace
{
// One optional sign, then decimal digits or "0x" and hexadecimal digits, and nothing
// else: no second sign or "0x", no blank or control character between.
std::optional<qint64> WholeNumberText(const QString &text)
{
    // Control characters are checked before trimming, which could otherwise drop some of them
    // unseen.
    if (InputText::HoldsControlCharacter(text))
        return std::nullopt;
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    // The prefix test ignores case, so "0X1f" reads as 31 and "-0x10" as -16.
    const bool hexadecimal = rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const std::optional<qint64> magnitude =
        hexadecimal ? InputText::Digits(rest.sliced(2), 16) : InputText::Digits(rest, 10);
    // When Digits yields no value, the whole text is refused.
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}
}

int ParseInteger(const QString &text, int minimum, int maximum, const QString &what)
{
    const std::optional<qint64> value = WholeNumberText(text);
    // The range is checked on the 64-bit value before narrowing, so a number too large for int is
    // reported, not wrapped. ParseInteger("0x10", 1, 15, "axis") sees 16 and throws "axis:
    // expected a number from 1 to 15, got \"0x10\"".
    if (!value || *value < minimum || *value > maximum)
        throw UsageError{QStringLiteral("%1: expected a number from %2 to %3, got \"%4\"").arg(what).arg(minimum).arg(maximum).arg(text)};
    return int(*value);
}

double ParseReal(const QString &text, const QString &what)
{
    bool ok = false;
    // Text with a control character skips conversion and leaves ok false, so it gets the same
    // error as unreadable text.
    const double value = InputText::HoldsControlCharacter(text) ? 0.0 : text.trimmed().toDouble(&ok);
    // The finiteness test also turns away infinity or NaN that the conversion may yield.
    if (!ok || !std::isfinite(value))
        throw UsageError{QStringLiteral("%1: expected a number, got \"%2\"").arg(what, text)};
    return value;
}

QString HelpText(const QString &command)
{
    // A known command gets only its own help, with a pointer to the general text for the common
    // options.
    if (const Command *entry = FindCommand(command))
        return entry->help + QStringLiteral("\nCommon options: see vantorctl --help\n");
    QString text = QStringLiteral(
        "vantorctl: the command-line twin of Vantor User\n"
        "\n"
        "Usage: vantorctl [OPTIONS] COMMAND [ARGUMENTS]\n"
        "\n"
        "Commands:\n");
    // Summaries are appended with nothing between them, so each supplies its own line ending.
    for (const Command &entry : Commands())
        text += entry.summary;
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  --port COMn|DEVICE   serial port, or tcp://HOST:PORT, rfc2217://HOST:PORT (default: the settings file's)\n"
        "  --retries N          a failed identification, read or write is tried again up to\n"
        "                       N times, after identifying the drive again (default 2)\n"
        "  --axis N             axis 1..15 (default 1)\n"
        "  --settings FILE      settings file (default Kestrix.wui beside the program)\n"
        "  --overlapped         overlapped list reads: two requests on the line at once;\n"
        "                       only for a full-duplex (RS-232) line (default: the settings file's;\n"
        "                       without one, used where the line proves to carry them)\n"
        "  --no-overlapped      one request at a time, whatever the settings file says\n"
        "  --echo auto|on|off   the port returns what it sends (a two-wire RS-485 adapter):\n"
        "                       auto recognises a request's exact echo ahead of its reply, on\n"
        "                       takes as many bytes as were sent as its echo, off expects none\n"
        "                       (default: the settings file's; without one, auto)\n"
        "  --json               machine-readable results on standard output\n"
        "  --log FILE           every frame on the line with its time and meaning, the port\n"
        "                       and each session's start, time-outs, losses and retries, added\n"
        "                       to the end of FILE as it goes: JSON lines (what\n"
        "                       vantor-drive-sim --replay reads), or text when FILE ends in\n"
        "                       .txt; a log that cannot be written whole gives exit status 4\n"
        "  --help               this text; COMMAND --help for one command\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  1  operation failed (the drive refused or did not complete it)\n"
        "  2  bad command line\n"
        "  3  drive offline (the port cannot be opened or no drive answers)\n"
        "  4  bad file (cannot be read or written, no parameter file, a damaged program file)\n"
        "\n"
        "Results go to standard output, messages to standard error.\n");
    return text;
}
}
