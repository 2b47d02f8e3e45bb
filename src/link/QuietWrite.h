#pragma once

#include "link/DriveSession.h"

// Sets QuietWrite for the lifetime of the guard. The flag changes how every later
// write behaves, so it must never outlive the command that set it, on any way out.
class QuietWriteScope
{
public:
    explicit QuietWriteScope(ProcessFlags &flags) : m_flags(flags) { m_flags.QuietWrite = true; }
    ~QuietWriteScope() { end(); }
    QuietWriteScope(const QuietWriteScope &) = delete;
    QuietWriteScope &operator=(const QuietWriteScope &) = delete;

    // Clears the flag before the guard goes out of scope (for example before telling
    // the windows the command is over).
    void end() { m_flags.QuietWrite = false; }

private:
    ProcessFlags &m_flags;
};
