/*
 * Runs the scope window's file commands: storing and recalling traces, saving the configuration,
 * copying to the clipboard and printing. Each command reads the window's settings, traces and
 * measurement info through Oscillo and passes them to TraceFile, ScopeConfig, ScopeExport or
 * RunScopePrint. picture() adds the display's state and per-channel statistics to the snapshot
 * that copying uses. A wait notice, owned by the window and hidden until printing shows it, is
 * placed over the graph by placeWaitNotice.
 */
#include "scope/ui/ScopeFileCommands.h"

#include "kit/ui/Looks.h"

#include "app/AppState.h"
#include "kit/ui/Twips.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeConfig.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/PRINTSCO.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

ScopeFileCommands::ScopeFileCommands(Shell &shell, Oscillo &window) : m_shell(shell), m_window(window)
{
    m_waitPrint = new QLabel(QStringLiteral("Graph printing..."), &window);
    m_waitPrint->setObjectName(QStringLiteral("BoxWaitPrint"));
    m_waitPrint->setAlignment(Qt::AlignCenter);
    Looks::FollowStyle(m_waitPrint, [] {
        return QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; font-weight: bold; }")
            .arg(Looks::Css("#fff8d6", "#4a4220"), Looks::Css("#d9c27a", "#8a7a3a"));
    });
    m_waitPrint->hide();
}

void ScopeFileCommands::placeWaitNotice(const QRect &graph)
{
    const auto px = [this](int twips) { return TwipsToPixels(twips, &m_window); };
    // The notice is a 2400 by 500 twip box centred on the graph. Its corner sits half its size,
    // 1200 and 250 twips, left of and above the graph's centre.
    m_waitPrint->setGeometry(graph.x() + graph.width() / 2 - px(1200), graph.y() + graph.height() / 2 - px(250),
                             px(2400), px(500));
}

ScopePicture ScopeFileCommands::picture() const
{
    const ScopeDisplay &display = m_window.display();
    ScopePicture picture = PictureFromSettings(m_window.settings(), m_window.traces(), m_window.measurementInfo());
    // PictureFromSettings fills the rest. The five statistics of channel c go into entry c - 1.
    picture.splitZeros = display.splitZeros();
    picture.compareMode = display.compareMode();
    picture.analysisShown = m_window.analysisShown();
    for (int c = 1; c <= 2; ++c) {
        const TraceStatistics &s = display.statistics(c);
        picture.statistics[size_t(c - 1)] = {s.mean, s.minimum, s.maximum, s.deviation, s.resolution};
    }
    return picture;
}

void ScopeFileCommands::storeTraces()
{
    TraceFile::StoreTraces(m_shell.state().settings, m_shell.person(), m_window.settings(), m_window.traces(),
                           m_window.measurementInfo());
}

// Ctrl held: the file is laid over the traces shown, to compare.
void ScopeFileCommands::recallTraces()
{
    ScopeDisplay &display = m_window.display();
    // Compare mode is switched on before the recall so that the recall receives it. This command
    // never switches it off.
    if (m_shell.person().isCtrlDown())
        display.setCompareMode(true);
    m_window.acquisition().requestAbort();
    const TraceFile::RecallOutcome outcome =
        TraceFile::RecallTraces(m_shell.state().settings, m_shell.person(), display.compareMode(), m_window.settings(),
                                m_window.traces(), m_window.measurementInfo());
    // Cancelled and NoTraces leave the display untouched. Only a full recall also places the
    // trigger lines and, while the analysis is shown, recomputes the statistics.
    switch (outcome) {
    case TraceFile::RecallOutcome::Cancelled:
    case TraceFile::RecallOutcome::NoTraces:
        return;
    case TraceFile::RecallOutcome::Compared:
        display.DrawTraces(4);
        return;
    case TraceFile::RecallOutcome::Stopped:
        display.DrawTraces(display.compareMode() ? 4 : 2);
        return;
    case TraceFile::RecallOutcome::Recalled:
        display.DrawTraces(2);
        display.PlaceTriggerLines(2);
        if (m_window.analysisShown())
            display.ComputeTraceStatistics();
        return;
    }
}

void ScopeFileCommands::saveConfig()
{
    ScopeConfig::Save(m_shell.state().settingsFilePath, m_window.settings());
}

void ScopeFileCommands::copyTraces()
{
    QGuiApplication::clipboard()->setText(ScopeExport::TabText(ScopeExport::TwoChannelTable(picture())));
}

// The print dialog runs its own loop: the window may be gone when it calls back.
void ScopeFileCommands::print()
{
    // A QPointer becomes null once the window is destroyed, so each callback checks it first. With
    // the window gone, picture is empty, analysisShown is false and closeRequested is true.
    QPointer<Oscillo> self(&m_window);
    ScopePrintSource source;
    source.picture = [self] { return self ? self->picture() : ScopePicture(); };
    source.analysisShown = [self] { return self && self->analysisShown(); };
    source.closeRequested = [self] { return !self || self->acquisition().CloseRequested(); };
    // The notice pointer is used only after the window check, because the notice is the window's
    // child.
    source.showWaitPanel = [self, notice = m_waitPrint](bool on) {
        if (!self)
            return;
        notice->setVisible(on);
        notice->raise();
        self->repaint();
    };
    RunScopePrint(m_shell, &m_window, source);
}
