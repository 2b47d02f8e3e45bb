#pragma once

#include <QString>

class DriveLink;
struct AppState;

// Each of the two files of the always-on line log holds at most this much: the pair
// keeps well over the last hour of a line busy all the time at 9600 baud.
constexpr qint64 RecordedLineLogCapBytes = 40 * 1024 * 1024;

// The always-on line log's file in the user's data folder.
QString RecordedLineLogPath();

// Follows the "record the line log" setting: the link's log writes on to the capped
// file in the user's data folder, or stops writing there. False (with the reason)
// when the file cannot be opened.
bool FollowLineLogSetting(AppState &state, DriveLink &link, QString *error = nullptr);
