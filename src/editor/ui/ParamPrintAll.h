#pragma once

#include "params/ParameterListPrint.h"

class QFrame;
class QWidget;
class Shell;

// "Print all" of the parameter editor: parameters 0..95 as read now from the drive,
// printed on the shell's printer, with a "Printing" panel over the rows meanwhile.
class ParamPrintAll
{
public:
    // Builds the panel, hidden, on form.
    ParamPrintAll(Shell &shell, QWidget *form);
    ParamPrintAll(const ParamPrintAll &) = delete;
    ParamPrintAll &operator=(const ParamPrintAll &) = delete;

    // The "Printing" panel, for the form to place over its rows.
    QFrame *panel() const { return m_panel; }
    // Prints, reading each parameter with read; busy is held set while the list is
    // read, and a print asked while busy is set does nothing.
    void print(bool &busy, const ParameterReader &read);

private:
    Shell &m_shell;
    QWidget *m_form;
    QFrame *m_panel = nullptr;
};
