#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// A step of the drive's speed or current loop recorded and measured; with --sweep,
// one gain tried at several values and written back.
int Step(Session &s, const CommandLine &line);
}
