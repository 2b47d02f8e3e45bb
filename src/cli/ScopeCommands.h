#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// The drive's recorders: a single shot of the two-channel scope into a CSV file,
// the eight-channel record into a record file.
int Scope(Session &s, const CommandLine &line);
int Scope8(Session &s, const CommandLine &line);
}
