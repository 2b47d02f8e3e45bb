/*
 * Builds the text lines of a drive memory read-out and runs the read-out itself. ReadWords writes
 * each address to the address register, reads the word back from the value register and hands its
 * formatted line to the caller's callback. Every EventInterval addresses it lets the caller
 * process window events and decide whether to go on.
 */
#include "diag/MemoryReadout.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "params/ValueFormat.h"

namespace
{
QString Hex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}
} // namespace

quint32 MemoryReadout::ParseAddress(const QString &text)
{
    quint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u == u' ' || u == u'\t')
            continue; // blanks are skipped, as a typed number's are
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            break;
        // A longer text keeps its last eight digits, as a 32-bit address would.
        value = (value * 16 + quint64(digit)) & 0xFFFFFFFFu;
    }
    return quint32(value);
}

QString MemoryReadout::StartLine(quint32 first, quint32 last)
{
    return QStringLiteral("Start = ") + Hex(first) + QStringLiteral(",   End = ") + Hex(last);
}

QString MemoryReadout::ColumnsLine()
{
    return QStringLiteral("No   Add.   Value");
}

QString MemoryReadout::WordLine(qint64 index, quint32 address, int value)
{
    // Non-negative indexes get a leading blank so they line up with a minus sign; then
    // leftJustified pads or cuts to four, so 3 gives " 3  " and -1 gives "-1  ".
    QString number = (index >= 0 ? QStringLiteral(" ") : QString()) + QString::number(index);
    number = number.leftJustified(4, u' ', true);
    // qint16 keeps the low 16 bits as a signed number, so 0xFFFE is shown as -2 beside its hex
    // form.
    return number + QStringLiteral(", ") + Hex(address) + QStringLiteral(", $") + ToHex4(value)
        + QStringLiteral(", ") + QString::number(qint16(value));
}

qint64 MemoryReadout::ReadWords(DriveLink &link, int axis, quint32 first, quint32 last,
                                const std::function<void(const QString &)> &line, const std::function<bool()> &pause)
{
    // Started while another exchange lets events run: nothing can be read now.
    if (link.busy())
        return 0;
    // The scope object is destroyed on every way out of the function, including the breaks below.
    QuietWriteScope quiet(link.flags());
    qint64 count = 0;
    // The counter is 64-bit so that last = 0xFFFFFFFF ends the loop instead of wrapping back to 0.
    for (quint64 address = first; address <= last; ++address) {
        // The register takes only the low 16 bits, so for example 0x12345 is sent as 0x2345.
        link.WriteParameter(axis, int(address & 0xFFFF), AddressRegister);
        const ReadResult word = link.ReadParameter(axis, ValueRegister);
        if (!word.isValue())
            break;
        line(WordLine(qint64(address - first), quint32(address), word.toInt()));
        ++count;
        // With first = 0x1A05, the pauses come after 0x1A0A, 0x1A14 and so on, since they depend
        // on the address and not on the count.
        if (address % EventInterval == 0 && !pause())
            break;
    }
    return count;
}
