#pragma once

class Shell;

// File / "&Save parameters in a file" (Ctrl+S, tool bar "Save param"): asks for a file
// and notes, then reads parameters 0..95 of the current axis into the file.
void SaveParametersCommand(Shell &shell);

// File / "&Recall parameters from a file" (Ctrl+R, tool bar "Read param"): asks for a
// file, then writes its parameters 0..63 into the drive and stores them, twice.
void RecallParametersCommand(Shell &shell);
