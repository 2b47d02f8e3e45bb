/*
 * Pure helpers and one-shot polls behind the alarm and status windows: bit looks and bit tests,
 * the first-alarm text, the traffic-light choice, and PollAlarms and PollStatus. Each poll reads
 * one word, compares it with the last drawn word kept in a StatusViewState that hangs off
 * state.events, and reports whether the window must redraw. ViewState creates that object on first
 * use, so emptying a cache makes the next good poll report Changed. Neither poll touches the link
 * while a download is in progress.
 */
#include "views/StatusWords.h"

#include "app/AppState.h"
#include "params/ValueFormat.h"

const QString NoAlarmText = QStringLiteral("No alarm detected");
const QString DriveOfflineText = QStringLiteral(" Drive Offline");

BitLook AlarmBitLook(bool set)
{
    return set ? BitLook{BitColour::AlarmSet, QStringLiteral("1")} : BitLook{BitColour::AlarmClear, QStringLiteral("0")};
}

BitLook StatusBitLook(bool set)
{
    return set ? BitLook{BitColour::StatusSet, QStringLiteral("1")} : BitLook{BitColour::StatusClear, QStringLiteral("0")};
}

BitLook UnreadableBitLook()
{
    return {BitColour::Unreadable, QString()};
}

bool WordBit(int word, int bit)
{
    const QString digits = ToBinary16(word);
    // The base-2 text is most significant digit first, hence index 15 − bit. For example, word 4
    // gives "0000000000000100", and bit 2 reads index 13, a '1'. Bits outside 0..15, or text that
    // is not sixteen digits, give false.
    return digits.size() == 16 && bit >= 0 && bit < 16 && digits.at(15 - bit) == QLatin1Char('1');
}

FirstAlarm FirstAlarmOf(const ParameterCatalogue &catalogue, int word)
{
    FirstAlarm first{false, NoAlarmText};
    // Walking down leaves the lowest set bit's name.
    for (int bit = 15; bit >= 0; --bit) {
        if (WordBit(word, bit)) {
            first.alarm = true;
            first.text = catalogue.bitLabel(ViewParameter::Alarms, bit);
        }
    }
    return first;
}

QString FirstAlarmCaption(const FirstAlarm &first)
{
    return QLatin1Char(' ') + first.text;
}

std::optional<AlarmLight> ChooseAlarmLight(const ReadResult &alarmWord, const ReadResult &ioWord)
{
    // An unreadable alarm word also shows red; the enable word is consulted only when the alarm
    // word is 0.
    if (!alarmWord.isValue() || alarmWord.toInt() != 0)
        return AlarmLight::Red;
    if (!ioWord.isValue())
        return std::nullopt;
    // EnableBit is a mask, 4: io 0x0004 gives Green, io 0 gives Orange.
    return (ioWord.toInt() & ViewParameter::EnableBit) ? AlarmLight::Green : AlarmLight::Orange;
}

StatusViewState &ViewState(AppState &state)
{
    // Only direct children are searched, and a new one is parented to events, so it lives and dies
    // with that AppState.
    auto *views = state.events.findChild<StatusViewState *>(QString(), Qt::FindDirectChildrenOnly);
    if (!views)
        views = new StatusViewState(&state.events);
    return *views;
}

void ClearAlarmCache(AppState &state)
{
    ViewState(state).alarmWord.reset();
}

void ClearStatusCache(AppState &state)
{
    ViewState(state).statusWord.reset();
}

AlarmPoll PollAlarms(AppState &state, DriveLink &link)
{
    AlarmPoll poll;
    if (state.flags.DownloadInProgress)
        return poll;

    const int axis = state.session.AxisNumber;
    // Offline skips the exchange entirely.
    const ReadResult alarms = state.session.DriveOnline ? link.ReadParameter(axis, ViewParameter::Alarms)
                                                        : ReadResult::offline();
    if (!state.session.DriveOnline || !alarms.isValue()) {
        ClearAlarmCache(state);
        poll.outcome = AlarmPoll::Outcome::Offline;
        poll.light = AlarmLight::Red;
        return poll;
    }

    // Stays an error when there is an alarm; ChooseAlarmLight then returns Red without reading it.
    ReadResult io = ReadResult::error();
    if (alarms.toInt() == 0) {
        io = link.ReadParameter(axis, ViewParameter::IoOut);
        if (!io.isValue()) {
            // Returns before the light, cache and enable state are touched, so the caller leaves
            // all three as they were.
            poll.outcome = AlarmPoll::Outcome::Kept;
            return poll;
        }
        state.flags.LastEnableState = io.toInt() & ViewParameter::EnableBit;
    }
    poll.light = ChooseAlarmLight(alarms, io);

    poll.word = quint16(alarms.toInt());
    std::optional<quint16> &cache = ViewState(state).alarmWord;
    // An empty cache never equals a word, so the first poll after clearing always reports Changed.
    if (cache == poll.word) {
        poll.outcome = AlarmPoll::Outcome::Unchanged;
    } else {
        cache = poll.word;
        poll.outcome = AlarmPoll::Outcome::Changed;
    }
    return poll;
}

StatusPoll PollStatus(AppState &state, DriveLink &link)
{
    StatusPoll poll;
    if (state.flags.DownloadInProgress)
        return poll;

    const ReadResult status = state.session.DriveOnline
                                  ? link.ReadParameter(state.session.AxisNumber, ViewParameter::Status)
                                  : ReadResult::offline();
    if (!state.session.DriveOnline || !status.isValue()) {
        ClearStatusCache(state);
        poll.outcome = StatusPoll::Outcome::Offline;
        return poll;
    }
    poll.word = quint16(status.toInt());
    std::optional<quint16> &cache = ViewState(state).statusWord;
    if (cache == poll.word) {
        poll.outcome = StatusPoll::Outcome::Unchanged;
    } else {
        cache = poll.word;
        poll.outcome = StatusPoll::Outcome::Changed;
    }
    return poll;
}
