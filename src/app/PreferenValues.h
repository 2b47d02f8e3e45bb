#pragma once

#include <QString>

struct AppSettings;

// What the preferences window shows and applies, as its controls hold it.
struct PreferenValues
{
    bool saveWindowsWhenQuit = false;
    bool logoOnBackground = true;
    bool driveOnBackground = true;
    QString extensionText;   // "." + extension at load
    bool traceThick = false;
    bool scopeListFull = false;
    QString rowCountText;    // 1..16 at load
    bool editorListFull = true;
    bool recordLineLog = false;
};

PreferenValues PreferenValuesFrom(const AppSettings &settings);

// Applies the values to the settings in memory, in the window's order.
// Returns true when one of the two background pictures changed.
bool ApplyPreferenValues(AppSettings &settings, const PreferenValues &values);

// Row count typed in the box, limited to 1..16. A box that holds no number
// leaves the current count.
int PreferenRowCount(const QString &text, int currentCount);

// Enter in the extension box: without a "." the first three characters upper
// case after a "."; with one, the text upper case.
QString PreferenExtensionOnEnter(const QString &text);
