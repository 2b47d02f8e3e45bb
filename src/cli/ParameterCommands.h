#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// Parameters one by one (read, write) and as a parameter file (save, recall).
int Read(Session &s, const CommandLine &line);
int Write(Session &s, const CommandLine &line);
int Save(Session &s, const CommandLine &line);
int Recall(Session &s, const CommandLine &line);
}
