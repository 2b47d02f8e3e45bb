// Any settings file: the values read at start stay in their ranges, the port they
// name becomes a device name, and the window layout they hold reopens only real windows.
#include "FuzzFolder.h"
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "WindowLayoutCheck.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "link/DriveLink.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDir folder(FuzzFolder());
    static AppState &state = *[] {
        auto *s = new AppState; // kept for the whole run
        InitApplication(*s, folder.path());
        return s;
    }();
    {
        QFile file(state.settingsFilePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    state.session = {};
    state.settings = {};

    LoadSettings(state);
    const AppSettings &settings = state.settings;
    if ((settings.ScopeTraceWidth != 1 && settings.ScopeTraceWidth != 2) || settings.ParamEditorRows < 0
        || settings.ParamEditorRows > 15 || settings.ParameterFileExtension.size() > 3
        || state.session.PortName.isEmpty() || state.session.AxisNumber != 1)
        std::abort();

    ScriptedTransport transport;
    ScriptedPersonService person;
    DriveLink link(LinkStateOf(state), transport, person);
    // The port number read becomes a device name here.
    link.OpenSerialPort(state.session.PortNumber, state.session.PortSettings);

    const QString layout = Profile::ReadText(state.settingsFilePath, QStringLiteral("PREFERENCES"),
                                             QStringLiteral("WINDOWS_TO_OPEN"), QString(), 200)
                               .trimmed();
    CheckLayoutOpensRealWindows(ParseWindowLayout(layout, 15360));
    return 0;
}
