#pragma once

#include "core/PersonService.h"

#include <QString>
#include <functional>

// A file the person exports from a window: the save dialog (an existing file asked
// about) gives the path, with the type's extension added to a name typed without one;
// empty when cancelled.
QString AskExportPath(PersonService &person, PersonService::FileDialogRequest request);

// Runs write for the path, which gives the reason when it fails. A folder, or a failed
// write, is told ("Cannot write PATH" and the reason); false then.
bool WriteExport(PersonService &person, const QString &path, const std::function<bool(QString *error)> &write);
