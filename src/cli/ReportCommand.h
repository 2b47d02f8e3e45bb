#pragma once

namespace VantorCtl
{
class Session;
struct CommandLine;

// The commissioning report as PDF (and HTML): identity, state, every parameter, signatures.
int MakeReport(Session &s, const CommandLine &line);
}
