/*
 * Writes and reads ".SCO" trace files through a Profile::Document. Store merges the General,
 * Drive, Trig and two channel sections into any existing file, and Recall reads them back.
 * StoreTraces and RecallTraces wrap both with the person's file dialogs and warning messages.
 * Recall reads both VALUES keys before changing anything, then applies channel texts, scale
 * shifts, units, time base and trigger in that order, mostly through ScopeSettings' person-action
 * methods so their side effects follow. Trigger level and position travel as tenths of a division,
 * and samples as comma-separated integers.
 */
#include "scope/TraceFile.h"

#include "app/AppSettings.h"
#include "core/Profile.h"
#include "params/ValueFormat.h"
#include "scope/ScopeSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace
{
const QString Filter = QStringLiteral("Scope files(*.SCO)|*.SCO|All files(*.*)|*.*");
// Default for text reads, so a missing key reads as "-1". A PARAMETER actually stored as "-1" is
// treated the same way and restores channel number 0.
const QString Absent = QStringLiteral("-1");

// Readers' capacities: the texts are cut one character short of them.
constexpr int DateCapacity = 40;
constexpr int TimeCapacity = 20;
constexpr int TimeScaleCapacity = 40;
constexpr int ParameterCapacity = 30;
constexpr int UnitCapacity = 20;
constexpr int ValuesCapacity = 500;

// Marks of absent integer keys.
constexpr int AbsentChoice = -100;
// A stored TRIG_THRESHOLD of -1000 is indistinguishable from a missing key and is ignored; the
// same holds for -100 in the other keys and -1 for drive values.
constexpr int AbsentThreshold = -1000;
constexpr int AbsentPretrig = -100;
constexpr int AbsentScale = -100;
constexpr int AbsentDriveValue = -1;

// Drive identity numbers carry a leading blank unless they are negative, also when
// they replace an older line that was spaced otherwise.
void WriteDriveNumber(Profile::Document &file, const QString &key, int value)
{
    const QString number = QString::number(value);
    // For example, 5 is written as " 5" and -3 as "-3"; writeTextAsGiven keeps that leading blank.
    file.writeTextAsGiven(TraceFile::Drive, key, value >= 0 ? u' ' + number : number);
}

QString ChannelSection(int channel)
{
    // Any channel other than 1 maps to the CHANNEL2 section.
    return channel == 1 ? TraceFile::Channel1 : TraceFile::Channel2;
}

PersonService::FileDialogRequest BaseDialog(const AppSettings &settings)
{
    PersonService::FileDialogRequest request;
    request.filter = Filter;
    request.defaultExtension = QStringLiteral("SCO");
    // The dialog opens on the folder and name that AcceptChosenFile last remembered.
    request.initialFolder = settings.ScopeFolder;
    request.initialName = settings.ScopeFileTitle;
    return request;
}
} // namespace

QString TraceFile::PlainDecimal(double value)
{
    // NaN and infinities are written as "0".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 9);
    // Nine decimals are printed, then the trailing zeros and dot are trimmed. For example, 2
    // becomes "2.000000000" and then "2", and -1e-10 becomes "-0.000000000" and then "-0", which
    // the last step turns into "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void TraceFile::RestoreChannelText(ScopeSettings &settings, int channel, const QString &stored)
{
    // The number is compared exactly with the integer list numbers. "68:Instant speed" parses to
    // 68 and picks that item, while "61.5" matches none.
    const double n = stored == Absent ? 0.0 : ParseNumber(stored);
    const QVector<int> &numbers = settings.listNumbers();
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == n) {
            // This goes through the person's pick, with all its side effects on units and the bit
            // dialog.
            settings.channelListItemChosen(channel, i);
            return;
        }
    }
    settings.channelTextChanged(channel, TraceFile::PlainDecimal(n));
}

QString TraceFile::DivisionText(int tenths)
{
    // Dividing by 10.0 avoids integer division, so 45 gives "4.5 div".
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral(" div");
}

void TraceFile::RestoreTrigger(const Profile::Document &file, const QString &section, ScopeSettings &settings)
{
    // A missing key reads as -100, which is not 0, so the trigger is switched on with its edge
    // left unchanged.
    const int choice = file.readInteger(section, QStringLiteral("TRIG_CHOICE"), AbsentChoice);
    if (choice == 1)
        settings.selectTriggerEdge(true);
    else if (choice == -1)
        settings.selectTriggerEdge(false);
    // A choice of 0 means off and also resets the edge to positive, matching what Store writes for
    // a trigger that is off.
    if (choice != 0) {
        settings.setTriggerSwitch(true);
    } else {
        settings.setTriggerSwitch(false);
        settings.selectTriggerEdge(true);
    }
    const int threshold = file.readInteger(section, QStringLiteral("TRIG_THRESHOLD"), AbsentThreshold);
    // This is the person's action, so a level text that differs asks for the set-up to be written.
    if (threshold != AbsentThreshold)
        settings.triggerLevelTextChanged(DivisionText(threshold));
    const int pretrig = file.readInteger(section, QStringLiteral("TRIG_PRETRIG"), AbsentPretrig);
    if (pretrig != AbsentPretrig)
        settings.triggerPositionTextChanged(DivisionText(pretrig));
    const int triggerChannel = file.readInteger(section, QStringLiteral("TRIG_CHANNEL"), AbsentChoice);
    // Any other channel value leaves the trigger channel as it was.
    if (triggerChannel == 1 || triggerChannel == 2)
        settings.selectTriggerChannel(triggerChannel);
}

PersonService::FileDialogRequest TraceFile::StoreDialog(const AppSettings &settings)
{
    PersonService::FileDialogRequest request = BaseDialog(settings);
    request.title = QStringLiteral("Save scope in a file");
    request.overwritePrompt = true;
    return request;
}

PersonService::FileDialogRequest TraceFile::RecallDialog(const AppSettings &settings)
{
    PersonService::FileDialogRequest request = BaseDialog(settings);
    request.title = QStringLiteral("Recall Scope file");
    request.mustExist = true;
    return request;
}

bool TraceFile::AcceptChosenFile(const QString &chosen, QString &folder, QString &title)
{
    if (chosen.isEmpty())
        return false;
    // Converting to '/' separators lets a native path with backslashes parse on every platform.
    const QFileInfo info(QDir::fromNativeSeparators(chosen));
    // Relative paths and paths naming only a folder are rejected, and nothing is remembered for
    // them.
    if (!info.isAbsolute() || info.fileName().isEmpty())
        return false;
    title = info.fileName();
    folder = QDir::toNativeSeparators(info.absolutePath());
    return true;
}

QString TraceFile::TraceValuesText(const TraceStore::Trace &trace)
{
    QStringList items;
    items.reserve(TraceStore::SampleCount);
    // Each sample is written as a plain integer, in the trace's own order.
    for (const qint16 sample : trace)
        items << QString::number(sample);
    return items.join(u',');
}

QString TraceFile::StoredUnitText(const QString &unitText, bool inverted)
{
    QString text = ToUpperUnderscore(unitText);
    if (inverted) {
        // The sign flips both ways: with inversion, "RPM" is stored as "-RPM" and "-RPM" as "RPM".
        if (text.startsWith(u'-'))
            text.remove(0, 1);
        else
            text.prepend(u'-');
    }
    return text;
}

bool TraceFile::ParseTraceValues(const QString &text, TraceStore &store, int trace)
{
    int index = 0;
    // Each item, whether ended by "," or by the end of the text, is one sample.
    auto take = [&](const QString &item) {
        // Half-even rounding is used, so 2.5 gives 2 and 3.5 gives 4. An empty or non-numeric item
        // gives 0.
        const qint64 value = RoundHalfEven(ParseNumber(item));
        if (value < -32768 || value > 32767)
            return false;
        store.setSample(trace, index++, qint16(value));
        return true;
    };
    QString item;
    for (const QChar c : text) {
        // Once all samples are filled, the remaining text is ignored, including a final item.
        if (index >= TraceStore::SampleCount)
            return true;
        if (c != u',') {
            item += c;
            continue;
        }
        if (!take(item))
            return false;
        item.clear();
    }
    // This handles the last item: the text after the final comma, or the whole text when there is
    // no comma. "1,2," therefore sets a third sample to 0.
    if (index < TraceStore::SampleCount)
        return take(item);
    return true;
}

bool TraceFile::Store(const QString &path, const ScopeSettings &settings, const TraceStore &traces,
                      const MeasurementInfo &info)
{
    Profile::Document file;
    // An existing file keeps its other sections and keys; one we cannot read is
    // not replaced by a file holding only ours.
    if (QFileInfo::exists(path) && !file.load(path))
        return false;

    file.writeText(General, QStringLiteral("DATE"), info.dateText);
    file.writeText(General, QStringLiteral("TIME"), info.timeText);
    // A ticked box is written as -1 and a cleared one as 0. Recall treats any non-zero value, or a
    // missing key, as ticked.
    file.writeText(General, QStringLiteral("VALUES_SATURATION"),
                   settings.valuesSaturation() ? QStringLiteral("-1") : QStringLiteral("0"));

    WriteDriveNumber(file, QStringLiteral("TYPE"), info.driveTypeCode);
    WriteDriveNumber(file, QStringLiteral("S/N"), info.serialNumber);
    WriteDriveNumber(file, QStringLiteral("AXIS"), info.axis);
    WriteDriveNumber(file, QStringLiteral("FIRMWARE_VER"), info.firmware);

    // A trigger that is off is written as 0, a positive edge as 1 and a negative edge as -1, the
    // values RestoreTrigger reads back.
    int choice = 0;
    if (settings.triggerOn())
        choice = settings.positiveEdge() ? 1 : -1;
    // Only the leading number of the time base text is stored: "1 ms/div" becomes "1", and Recall
    // appends " ms/div" again.
    file.writeText(Trig, QStringLiteral("TIME_SCALE"), PlainDecimal(settings.timeBase()));
    file.writeText(Trig, QStringLiteral("TRIG_CHOICE"), QString::number(choice));
    // Level and position are stored in tenths of a division, so 4.5 div becomes 45.
    file.writeText(Trig, QStringLiteral("TRIG_THRESHOLD"), PlainDecimal(settings.triggerLevel() * 10));
    file.writeText(Trig, QStringLiteral("TRIG_PRETRIG"), PlainDecimal(settings.triggerPosition() * 10));
    file.writeText(Trig, QStringLiteral("TRIG_CHANNEL"), QString::number(settings.triggerChannel()));

    for (int c = 1; c <= 2; ++c) {
        const ScopeChannel &channel = settings.channel(c);
        const QString section = ChannelSection(c);
        // The channel text is trimmed before it is written.
        file.writeText(section, QStringLiteral("PARAMETER"), channel.text.trimmed());
        file.writeText(section, QStringLiteral("SCALE"), QString::number(channel.scaleShift));
        file.writeText(section, QStringLiteral("UNIT"), StoredUnitText(channel.unitText, channel.inverted));
        file.writeText(section, QStringLiteral("VALUES"), TraceValuesText(traces.channel(c)));
    }
    return file.save(path);
}

TraceFile::RecallOutcome TraceFile::Recall(const QString &path, bool compareMode, ScopeSettings &settings,
                                           TraceStore &traces, MeasurementInfo &info)
{
    Profile::Document file;
    file.load(path); // an unreadable file reads as an empty one: no traces

    // Both VALUES keys are read before anything is changed, so a file missing either one leaves
    // the traces and settings untouched.
    const QString values1 = file.readText(Channel1, QStringLiteral("VALUES"), Absent, ValuesCapacity);
    if (values1 == Absent)
        return RecallOutcome::NoTraces;
    const QString values2 = file.readText(Channel2, QStringLiteral("VALUES"), Absent, ValuesCapacity);
    if (values2 == Absent)
        return RecallOutcome::NoTraces;

    if (compareMode) {
        // Compare mode puts the file's channel 1 into trace 2 and channel 2 into trace 3, and
        // never touches the settings. A stop here can leave trace 2 partly filled.
        if (!ParseTraceValues(values1, traces, 2) || !ParseTraceValues(values2, traces, 3))
            return RecallOutcome::Stopped;
        return RecallOutcome::Compared;
    }

    // If parsing stops here, some traces may already be filled, but no setting has been changed
    // yet.
    if (!ParseTraceValues(values1, traces, TraceStore::traceOfChannel(1))
        || !ParseTraceValues(values2, traces, TraceStore::traceOfChannel(2)))
        return RecallOutcome::Stopped;

    // Channel texts come before shifts and units because changing a channel text clears the bit
    // selection and recomputes the units. Applied later, it would overwrite the restored bit and
    // unit.
    for (int c = 1; c <= 2; ++c)
        RestoreChannelText(settings, c,
                           file.readText(ChannelSection(c), QStringLiteral("PARAMETER"), Absent, ParameterCapacity));

    for (int c = 1; c <= 2; ++c) {
        // Any integer, limited to a word by setScaleShift.
        const int shift = file.readInteger(ChannelSection(c), QStringLiteral("SCALE"), AbsentScale);
        if (shift != AbsentScale)
            settings.setScaleShift(c, shift);
    }

    for (int c = 1; c <= 2; ++c) {
        const QString unit = file.readText(ChannelSection(c), QStringLiteral("UNIT"), Absent, UnitCapacity);
        if (unit == Absent)
            continue;
        const QString upper = unit.toUpper();
        if (upper.contains(QLatin1String("BIT")) && upper.contains(QLatin1String("(1/DIV)"))) {
            // "BIT_12_(1/DIV)": the bit number starts at the 5th character.
            const qint64 bit = RoundHalfEven(ParseNumber(unit.mid(4, 3)));
            // A stop here leaves the channel texts, the shifts and any earlier channel's unit
            // already applied.
            if (bit < 0 || bit > 15)
                return RecallOutcome::Stopped; // no scale bar box for it
            settings.setBitSelection(c, int(bit));
        }
        // The unit is set exactly as the file holds it, in upper case with underscores and the
        // file's own sign, with no recomputation.
        settings.setUnitText(c, unit);
    }

    const QString timeScale = file.readText(Trig, QStringLiteral("TIME_SCALE"), Absent, TimeScaleCapacity);
    // This is the person's action on the time base text, rebuilt from the stored number plus "
    // ms/div".
    if (timeScale != Absent)
        settings.timeBaseTextChanged(timeScale + QStringLiteral(" ms/div"));
    RestoreTrigger(file, Trig, settings);

    auto driveValue = [&](const char *key, int &target) {
        // Each drive value replaces the one in info only when the key is present.
        const int value = file.readInteger(Drive, QLatin1String(key), AbsentDriveValue);
        if (value != AbsentDriveValue)
            target = value;
    };
    driveValue("TYPE", info.driveTypeCode);
    driveValue("S/N", info.serialNumber);
    driveValue("AXIS", info.axis);
    driveValue("FIRMWARE_VER", info.firmware);

    const QString date = file.readText(General, QStringLiteral("DATE"), Absent, DateCapacity);
    if (date != Absent)
        info.dateText = date;
    const QString time = file.readText(General, QStringLiteral("TIME"), Absent, TimeCapacity);
    if (time != Absent)
        info.timeText = time;
    // A missing key reads as -1, which is non-zero, so the box ends up ticked.
    settings.setValuesSaturation(file.readInteger(General, QStringLiteral("VALUES_SATURATION"), -1) != 0);
    return RecallOutcome::Recalled;
}

bool TraceFile::StoreTraces(AppSettings &appSettings, PersonService &person, const ScopeSettings &settings,
                            const TraceStore &traces, const MeasurementInfo &info)
{
    const QString chosen = person.saveFileName(StoreDialog(appSettings));
    if (!AcceptChosenFile(chosen, appSettings.ScopeFolder, appSettings.ScopeFileTitle))
        return false;
    // The chosen path is converted to '/' separators before writing, while the message below shows
    // it as the dialog gave it.
    if (Store(QDir::fromNativeSeparators(chosen), settings, traces, info))
        return true;
    TellStoreFailed(person, chosen);
    return false;
}

bool TraceFile::RefuseTooLarge(PersonService &person, const QString &chosen)
{
    const QFileInfo info(QDir::fromNativeSeparators(chosen));
    // Anything that is not an existing file, or is within Profile::MaxFileBytes, is let through.
    if (!info.isFile() || info.size() <= Profile::MaxFileBytes)
        return false;
    person.showMessage(chosen + QStringLiteral(": ") + Profile::TooLargeText(), QStringLiteral("Warning"),
                       PersonService::Icon::Exclamation);
    return true;
}

void TraceFile::TellStoreFailed(PersonService &person, const QString &chosen)
{
    person.showMessage(QStringLiteral("The traces could not be stored in ") + chosen, QStringLiteral("Warning"),
                       PersonService::Icon::Exclamation);
}

TraceFile::RecallOutcome TraceFile::RecallTraces(AppSettings &appSettings, PersonService &person, bool compareMode,
                                                 ScopeSettings &settings, TraceStore &traces,
                                                 MeasurementInfo &info)
{
    const QString chosen = person.openFileName(RecallDialog(appSettings));
    if (!AcceptChosenFile(chosen, appSettings.ScopeFolder, appSettings.ScopeFileTitle))
        return RecallOutcome::Cancelled;
    // The invert buttons are released before the size check, so they stay released even when the
    // chosen file is then refused.
    for (int c = 1; c <= 2; ++c) {
        if (settings.channel(c).inverted)
            settings.setInverted(c, false);
    }
    if (RefuseTooLarge(person, chosen))
        return RecallOutcome::NoTraces;
    return Recall(QDir::fromNativeSeparators(chosen), compareMode, settings, traces, info);
}
