#pragma once

#include <QString>
#include <functional>

// Whether a drive letter names an existing drive.
using DriveExists = std::function<bool(QChar driveLetter)>;

// True when a remembered folder path is usable on an 8.3 file system; trims the
// caller's text. Drive letters are checked through driveExists.
bool ValidateDosPath(QString &path, const DriveExists &driveExists);
