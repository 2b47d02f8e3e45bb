#pragma once

#include "app/HelpManual.h"
#include "kit/ui/Shell.h"

// The manual's topic of each kind of window (F1 in it, and "&Commands" while it is
// the active window).
HelpManual::Topic HelpTopicOf(WindowKind kind);
