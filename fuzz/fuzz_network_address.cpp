// Any network port name, as typed under "Network" in the serial link window: an
// accepted one holds no control character (blanks around it aside, which the window
// trims) and names a host and a port of 1 to 65535;
// written to the settings file as that window writes it and read back as the program
// reads it at start, it is the same address, and so is the name the program shows for
// it. The window refuses exactly the names the parser refuses.
#include "ControlCharacters.h"
#include "FuzzFolder.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "connection/ConfigPort.h"
#include "core/Profile.h"
#include "link/NetworkTransport.h"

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
    if (size > 400)
        return 0; // longer than any port name the settings keep
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const PortChoice choice = PortChoiceForNetwork(typed, 1);
    QString problem;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(choice.device, &problem);
    const QString refusal = PortRefusal(choice);
    if (!address) {
        if (problem.isEmpty() || refusal.isEmpty())
            std::abort(); // refused with its cause, by the window too
        return 0;
    }
    // The window trims the blanks around what was typed (vertical tab and form feed
    // too); a control character left in the name is never taken.
    if (!refusal.isEmpty() || HasControlCharacter(typed.trimmed()) || HasControlCharacter(choice.device))
        std::abort();
    if (address->host.isEmpty() || address->port < 1)
        std::abort();

    const std::optional<NetworkAddress> shown = ParseNetworkAddress(NetworkPortName(*address));
    if (!shown || *shown != *address)
        std::abort();

    QFile::remove(state.settingsFilePath);
    if (!Profile::WriteText(state.settingsFilePath, QStringLiteral("SERIAL LINK"), QStringLiteral("NETWORK"),
                            choice.device))
        return 0;
    state.session = {};
    state.settings = {};
    LoadSettings(state);
    const std::optional<NetworkAddress> kept = ParseNetworkAddress(state.session.PortDevice);
    if (!kept || *kept != *address)
        std::abort();
    return 0;
}
