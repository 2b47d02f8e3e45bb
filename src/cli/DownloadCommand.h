#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// A program file into the drive through its loader, or compared with its memory.
int Download(Session &s, const CommandLine &line);
}
