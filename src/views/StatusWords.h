#pragma once

#include "link/DriveLink.h"
#include "link/DriveSession.h"
#include "views/AlarmLight.h"

#include <QObject>
#include <QString>
#include <optional>

struct AppState;
class ParameterCatalogue;

// Parameters behind the status views.
namespace ViewParameter
{
constexpr int Status = 64;
constexpr int Alarms = 65;
constexpr int IoOut = 80;         // bit 2: enable
constexpr int FeedbackAlarms = 78;
constexpr int EnableBit = 4;      // bit 2 of IoOut
constexpr int FeedbackFaultBit = 5;
}

// Colours of the bit displays.
namespace BitColour
{
constexpr Rgb AlarmSet{255, 0, 0};
constexpr Rgb AlarmClear{0, 255, 0};
constexpr Rgb StatusSet{255, 255, 0};
constexpr Rgb StatusClear{0, 255, 255};
constexpr Rgb Unreadable{192, 192, 192};
constexpr Rgb NoParameter{92, 92, 92};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Black{0, 0, 0};
}

// What one indicator box shows: its background and "1", "0" or nothing.
struct BitLook
{
    Rgb background;
    QString text;
    friend bool operator==(const BitLook &, const BitLook &) = default;
};

BitLook AlarmBitLook(bool set);
BitLook StatusBitLook(bool set);
BitLook UnreadableBitLook();

// Bit k of a word, read the way the windows do it: from the sixteen-digit base-2 text.
bool WordBit(int word, int bit);

extern const QString NoAlarmText;      // "No alarm detected"
extern const QString DriveOfflineText; // " Drive Offline"

// The first-alarm panel: the name of the lowest set alarm bit, or "No alarm detected".
struct FirstAlarm
{
    bool alarm = false;
    QString text;
};
FirstAlarm FirstAlarmOf(const ParameterCatalogue &catalogue, int word);
// Panel caption: one blank, then the text.
QString FirstAlarmCaption(const FirstAlarm &first);

// Traffic light for one alarm poll. Empty when the poll must leave the light alone
// (alarm word 0 but the enable word unreadable).
std::optional<AlarmLight> ChooseAlarmLight(const ReadResult &alarmWord, const ReadResult &ioWord);

// Per-process state of the status views, kept beside the application's events so a
// fresh AppState starts with fresh caches.
class StatusViewState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Last drawn words; empty means "redraw everything at the next poll".
    std::optional<quint16> alarmWord;
    std::optional<quint16> statusWord;

    // Bit editor: the mode of the next activation and the request it answers.
    bool bitEditorRecorded = false;
    quint16 bitEditorRecordedWord = 0;
    int bitEditorRequest = 0;
};

StatusViewState &ViewState(AppState &state);
void ClearAlarmCache(AppState &state);
void ClearStatusCache(AppState &state);

// One alarm poll without drawing: reads the alarm word (and the enable word when
// there is no alarm), keeps LastEnableState and the alarm cache.
struct AlarmPoll
{
    enum class Outcome {
        Skipped,   // a download is running: nothing was done
        Kept,      // enable word unreadable: light, cache and enable state unchanged
        Unchanged, // same word as drawn last
        Changed,   // a new word to draw
        Offline,   // offline or unreadable: cache emptied
    };
    Outcome outcome = Outcome::Skipped;
    std::optional<AlarmLight> light;
    quint16 word = 0;
};
AlarmPoll PollAlarms(AppState &state, DriveLink &link);

// One status poll without drawing; empties the status cache when the word is unreadable.
struct StatusPoll
{
    enum class Outcome { Skipped, Unchanged, Changed, Offline };
    Outcome outcome = Outcome::Skipped;
    quint16 word = 0;
};
StatusPoll PollStatus(AppState &state, DriveLink &link);
