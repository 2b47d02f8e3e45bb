#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// The drive as a whole: who it is, storing its parameters, restarting it.
int Identify(Session &s, const CommandLine &line);
int Store(Session &s, const CommandLine &line);
int Restart(Session &s, const CommandLine &line);
}
