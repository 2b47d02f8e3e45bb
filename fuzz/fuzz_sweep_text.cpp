// Any sweep text, as typed in the step response window or given to vantorctl step
// --sweep: an accepted list names a gain of the loop and holds one to MaxSweepValues
// values, each the whole number its field says, of 0 to 32767; text with a control
// character is refused; an accepted list written again as "P: V1, V2" reads as the
// same list. The first byte picks the loop.
#include "ControlCharacters.h"
#include "tuning/StepRun.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

namespace
{
// The field says this value: an optional sign, then its digits with any leading zeros.
bool FieldSays(QString field, int value)
{
    field = field.trimmed();
    if (field.startsWith(u'+'))
        field.remove(0, 1);
    else if (field.startsWith(u'-'))
        return value == 0 && field.size() > 1 && field.mid(1).count(u'0') == field.size() - 1;
    while (field.size() > 1 && field.startsWith(u'0'))
        field.remove(0, 1);
    return field == QString::number(value);
}

QString ListText(const SweepList &list)
{
    QStringList values;
    for (int value : list.values)
        values << QString::number(value);
    return QString::number(list.parameter) + QStringLiteral(": ") + values.join(QStringLiteral(", "));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 1025)
        return 0; // a line of the window or of the command line
    const StepLoop loop = (data[0] & 1) ? StepLoop::Current : StepLoop::Speed;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QString error;
    const std::optional<SweepList> list = StepRun::ParseSweep(text, loop, error);
    if (!list) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (HasControlCharacter(text))
        std::abort();
    if (!StepRun::GainParameters(loop).contains(list->parameter))
        std::abort();
    if (list->values.isEmpty() || list->values.size() > StepRun::MaxSweepValues)
        std::abort();
    const qsizetype separator = text.indexOf(QRegularExpression(QStringLiteral("[:=]")));
    if (separator <= 0 || !FieldSays(text.left(separator), list->parameter))
        std::abort();
    const QStringList fields = text.mid(separator + 1).split(u',');
    if (fields.size() != list->values.size())
        std::abort();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int value = list->values[i];
        if (value < 0 || value > 32767 || !FieldSays(fields[i], value))
            std::abort();
    }

    const std::optional<SweepList> again = StepRun::ParseSweep(ListText(*list), loop, error);
    if (!again || again->parameter != list->parameter || again->values != list->values)
        std::abort();
    return 0;
}
