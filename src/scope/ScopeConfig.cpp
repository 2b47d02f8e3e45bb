/*
 * Stores the scope's channel, time base, trigger and saturation settings in one section of the
 * settings file and restores them. Save loads any existing file first, so the other sections
 * survive the rewrite. Load reads each key with a sentinel default and applies only values that
 * are present, in the order texts, scales, time base, trigger, saturation.
 */
#include "scope/ScopeConfig.h"

#include "app/AppSettings.h"
#include "params/ValueFormat.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"

#include <QFileInfo>

#include <algorithm>

namespace
{
// Sentinels returned for absent keys: "-1" for a channel text and "-100" for a scale.
const QString Absent = QStringLiteral("-1");
const QString AbsentScale = QStringLiteral("-100");
const QString OnBit = QStringLiteral("ON_BIT");
constexpr int ParameterCapacity = 30;
constexpr int ScaleCapacity = 10;

QString Key(int channel, const char *name)
{
    return QStringLiteral("CHANNEL%1_").arg(channel) + QLatin1String(name);
}

// The scale as saved: the shift, or for a bit display the shift that puts the bit in
// the sample's sign position, marked " ON_BIT".
QString ScaleText(const ScopeChannel &channel)
{
    // Bit 3 is saved as "12 ON_BIT", which is the form Load turns back into a bit selection.
    if (channel.bitSelection >= 0)
        return QString::number(15 - channel.bitSelection) + u' ' + OnBit;
    return QString::number(channel.scaleShift);
}
} // namespace

bool ScopeConfig::Save(const QString &settingsFile, const ScopeSettings &settings)
{
    Profile::Document file;
    // An existing file that cannot be read aborts the save, so it is never overwritten with this
    // section alone.
    if (QFileInfo::exists(settingsFile) && !file.load(settingsFile))
        return false;

    // The stored choice is 0 with the trigger off, 1 for a positive edge and -1 for a negative
    // edge.
    int choice = 0;
    if (settings.triggerOn())
        choice = settings.positiveEdge() ? 1 : -1;

    file.writeText(Section, QStringLiteral("TIME_SCALE"), TraceFile::PlainDecimal(settings.timeBase()));
    for (int c = 1; c <= 2; ++c) {
        file.writeText(Section, Key(c, "PARAMETER"), settings.channel(c).text.trimmed());
        file.writeText(Section, Key(c, "SCALE"), ScaleText(settings.channel(c)));
    }
    file.writeText(Section, QStringLiteral("TRIG_CHOICE"), QString::number(choice));
    // Level and position are saved times ten: 2.5 is written as 25.
    file.writeText(Section, QStringLiteral("TRIG_THRESHOLD"), TraceFile::PlainDecimal(settings.triggerLevel() * 10));
    file.writeText(Section, QStringLiteral("TRIG_PRETRIG"), TraceFile::PlainDecimal(settings.triggerPosition() * 10));
    file.writeText(Section, QStringLiteral("TRIG_CHANNEL"), QString::number(settings.triggerChannel()));
    file.writeText(Section, QStringLiteral("VALUES_SATURATION"),
                   settings.valuesSaturation() ? QStringLiteral("-1") : QStringLiteral("0"));
    return file.save(settingsFile);
}

void ScopeConfig::Load(const QString &settingsFile, ScopeSettings &settings)
{
    Profile::Document file;
    // The load result is ignored; every read then yields its default.
    file.load(settingsFile); // a missing file leaves the design values

    for (int c = 1; c <= 2; ++c) {
        TraceFile::RestoreChannelText(settings, c,
                                      file.readText(Section, Key(c, "PARAMETER"), Absent, ParameterCapacity));
    }

    for (int c = 1; c <= 2; ++c) {
        // Upper-casing lets "12 on_bit" match ON_BIT as well.
        const QString scale = file.readText(Section, Key(c, "SCALE"), AbsentScale, ScaleCapacity).toUpper();
        if (scale == AbsentScale)
            continue;
        // The number is clamped to a word before narrowing to int; "12 ON_BIT" gives shift 12 and
        // then bit 3.
        const int shift = int(std::clamp<qint64>(RoundHalfEven(ParseNumber(scale)), -32768, 32767));
        settings.setScaleShift(c, shift);
        // A bit outside 0..15 has no box in the scale bar: the shift alone stays.
        if (scale.contains(OnBit) && shift >= 0 && shift <= 15)
            settings.setBitSelection(c, 15 - shift);
    }

    // Only a positive time scale is applied, as the text " 20 ms/div" through the same handler as
    // a typed time base.
    const int timeScale = file.readInteger(Section, QStringLiteral("TIME_SCALE"), -1);
    if (timeScale > 0)
        settings.timeBaseTextChanged(u' ' + QString::number(timeScale) + QStringLiteral(" ms/div"));

    TraceFile::RestoreTrigger(file, Section, settings);

    // An absent key reads -1, which turns saturation on; only a stored 0 turns it off.
    settings.setValuesSaturation(file.readInteger(Section, QStringLiteral("VALUES_SATURATION"), -1) != 0);
}
