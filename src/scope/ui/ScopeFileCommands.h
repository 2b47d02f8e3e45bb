#pragma once

#include <QRect>

class QLabel;
class Oscillo;
class Shell;
struct ScopePicture;

// The scope window's commands that take its record and set-up elsewhere:
// "Sto&re Traces", "&Recall Traces", "Save &Config.", the traces copied as
// tab-separated rows, and "&Print" (the page, the picture files) with its
// "Graph printing..." notice over the graph.
class ScopeFileCommands
{
public:
    ScopeFileCommands(Shell &shell, Oscillo &window);

    void storeTraces();
    void recallTraces();
    void saveConfig();
    void copyTraces();
    void print();
    // What the printed page and the exported picture show.
    ScopePicture picture() const;
    // The notice centred on the graph (window coordinates).
    void placeWaitNotice(const QRect &graph);

private:
    Shell &m_shell;
    Oscillo &m_window;
    QLabel *m_waitPrint = nullptr;
};
