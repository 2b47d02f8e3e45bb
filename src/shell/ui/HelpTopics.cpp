/*
 * Maps each window kind to a page and anchor of the manual. Kinds with no case here, such as
 * StepResponse and LineLog, get the Commands topic.
 */
#include "shell/ui/HelpTopics.h"

HelpManual::Topic HelpTopicOf(WindowKind kind)
{
    // Builds a topic from Latin-1 page and anchor literals.
    auto topic = [](const char *page, const char *anchor) {
        return HelpManual::Topic{QString::fromLatin1(page), QString::fromLatin1(anchor)};
    };
    // There is no default label, so every enumerator not listed reaches the return below.
    switch (kind) {
    case WindowKind::Alarms:
        return topic("status.html", "alarms");
    case WindowKind::Status:
        return topic("status.html", "status");
    case WindowKind::MotorState:
        return topic("status.html", "motor-state");
    case WindowKind::BitEditor:
        return topic("status.html", "bit-editor");
    case WindowKind::SerialLink:
        return topic("connecting.html", "serial-link");
    case WindowKind::Axis:
        return topic("connecting.html", "axis");
    case WindowKind::Preferences:
        return topic("connecting.html", "preferences");
    case WindowKind::DriveInformation:
        return topic("connecting.html", "drive-information");
    case WindowKind::About:
        return topic("index.html", "about");
    case WindowKind::ParameterEditor:
        return topic("parameters.html", "editor");
    case WindowKind::ParameterFileEditor:
        return topic("files.html", "file-editor");
    case WindowKind::Scope:
        return topic("scopes.html", "two-channel");
    case WindowKind::EightChannelScope:
        return topic("scopes.html", "eight-channel");
    case WindowKind::MotorSetup:
        return topic("setup.html", "motor-type");
    case WindowKind::LoopDiagram:
        return topic("setup.html", "loop-diagram");
    case WindowKind::Adjust:
        return topic("setup.html", "adjust");
    case WindowKind::AutomaticCommand:
        return topic("automatic.html", "automatic-command");
    case WindowKind::Macro:
        return topic("automatic.html", "macro");
    case WindowKind::Download:
        return topic("automatic.html", "download");
    case WindowKind::Debug:
        return topic("parameters.html", "debug");
    case WindowKind::Calibration:
        return topic("setup.html", "calibration");
    case WindowKind::SetupTool:
        return topic("setup.html", "setup-tool");
    case WindowKind::SineCosineFactor:
        return topic("setup.html", "sine-cosine-factor");
    case WindowKind::CompareFile:
        return topic("files.html", "compare");
    case WindowKind::LivePlot:
        return topic("scopes.html", "live-plot");
    }
    // Reached for any kind without a case, and for a value outside the enumeration.
    return HelpManual::Commands();
}
