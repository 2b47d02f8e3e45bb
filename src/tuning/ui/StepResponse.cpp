/*
 * Runs step tests on a drive's speed or current loop and keeps the tries for comparison, export
 * and the report. A click reads the levels, time base and band from the controls, then readyToMove
 * checks the line and the mode and asks for the person's consent. runExclusive then holds the
 * drive link while StepRun does the work, and the result lands in m_tries, which the plot and the
 * table both show. Anything a run leaves changed in the drive (command, gain, mode) is merged into
 * m_pending and retried on a timer, and its text goes into flags.PendingRestore so stores stay
 * refused. On closing, the pending restore and the run objects pass to a PendingRestoreKeeper that
 * outlives the window.
 */
#include "tuning/ui/StepResponse.h"

#include "app/AppState.h"
#include "core/ExportFile.h"
#include "core/FileReplace.h"
#include "core/PersonService.h"
#include "core/Profile.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "report/print/ReportPdf.h"
#include "scope/ui/ScopeWidgets.h"
#include "tuning/ui/StepPicture.h"
#include "tuning/ui/StepPlotView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace
{
// The picture's size in files and on the clipboard.
const QSize PictureSize(1200, 675);
// A saved tries file larger than this is not one the window wrote.
constexpr qint64 MaxTriesFileBytes = 32 * 1024 * 1024;
// How often a gain left changed is tried again while the drive answers.
constexpr int RestoreRetryMs = 2000;

// Each value is a table column index. The order must match the header labels in the constructor
// and the cells list in showTries, and ColRise to ColResolution must stay contiguous for the right
// alignment there.
enum Column { ColTry, ColGains, ColLevels, ColRise, ColPeak, ColOvershoot, ColSettling, ColError, ColResolution, ColNote, ColumnCount };

// An available figure is shown with fixed decimals in the C locale (1.5 with 2 decimals gives
// "1.50"). A missing one is shown as "- (reason)", so the table says why there is no number.
QString Cell(const StepFigure &figure, int decimals)
{
    return figure.available ? QLocale::c().toString(figure.value, 'f', decimals) : QStringLiteral("- (%1)").arg(figure.reason);
}

// The C locale keeps the decimal point the same whatever the desktop's locale is.
QString Number2(double value)
{
    return QLocale::c().toString(value, 'f', 2);
}

// A number as typed: the decimal point or the desktop's decimal sign.
std::optional<double> Number(const QString &text)
{
    // The C locale is tried first, so text written by saveControls always reads back. The desktop
    // locale is tried only when that fails. Empty text fails both and gives nullopt, and so do
    // infinity and NaN.
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What a closed window left changed, put back while the drive answers; the person is
// told when it is back. Stores stay refused until then.
class PendingRestoreKeeper : public QObject
{
public:
    // Parented to the shell's workspace rather than the window, so it lives on after the window is
    // gone. It takes the recorder as well as the run, because the run was built on that recorder
    // and must not outlive it. The timer is a child, so it dies with the keeper.
    PendingRestoreKeeper(Shell &shell, std::unique_ptr<ScopeStepRecorder> recorder, std::unique_ptr<StepRun> run,
                         const StepRestore &left)
        : QObject(shell.workspace()), m_shell(shell), m_recorder(std::move(recorder)), m_run(std::move(run)), m_left(left)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &PendingRestoreKeeper::retry);
        timer->start(RestoreRetryMs);
    }

private:
    void retry()
    {
        DriveLink &link = m_shell.link();
        // The same guard as StepResponse::tryPendingRestore: no write while nothing is pending or
        // while another user, a download or a holder has the line.
        if (!m_left.pending() || link.busy() || link.reserved() || !link.holder().isEmpty())
            return;
        const bool back = m_run->restore(m_left);
        // Republished on every attempt, so the store refusal elsewhere follows what is still away
        // even when only part came back.
        m_shell.state().flags.PendingRestore = m_left.text();
        if (!back)
            return;
        // deleteLater also ends the timer. The message uses the doneText that restore left in
        // m_left.
        deleteLater();
        m_shell.person().showMessage(QStringLiteral("What the step response left is back in the drive: %1.").arg(m_left.doneText),
                                     QStringLiteral("Step response"), PersonService::Icon::Information);
    }

    Shell &m_shell;
    // Held only so the recorder that m_run works through stays alive as long as m_run does.
    std::unique_ptr<ScopeStepRecorder> m_recorder;
    std::unique_ptr<StepRun> m_run;
    StepRestore m_left;
};
} // namespace

// m_run is built on *m_recorder, so the recorder must be constructed first. The recorder's timeout
// starts from the default time base, and each step or sweep resets it from the chosen time base.
StepResponse::StepResponse(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent),
      m_recorder(std::make_unique<ScopeStepRecorder>(shell.state(), shell.link(), ScopeStepRecorder::TimeoutSeconds(DefaultTimeBase))),
      m_run(std::make_unique<StepRun>(shell.state(), shell.link(), *m_recorder))
{
    setObjectName(QStringLiteral("StepResponse"));
    setWindowTitle(QStringLiteral("Step response"));

    auto *layout = new QVBoxLayout(this);
    // The buddy makes the label's & mnemonic move focus to its control.
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        // The width is measured with the letters kerned, "To" closer than the mnemonic's
        // underline lets them be drawn: a little room keeps the last letter whole.
        l->setMinimumWidth(l->sizeHint().width() + l->fontMetrics().averageCharWidth() / 2);
        return l;
    };
    // The object name lets the button be found by name; its click goes straight to the given
    // member handler.
    const auto button = [this](const char *name, const QString &caption, void (StepResponse::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };

    // The step: loop, levels, time base, settling band.
    auto *request = new QHBoxLayout;
    request->setSpacing(6);
    m_loop = new QComboBox(this);
    m_loop->setObjectName(QStringLiteral("ComboLoop"));
    // The item data carries the StepLoop value that unitText and requestFromControls read. The
    // settings store the index instead, so swapping these two items would swap saved loops.
    m_loop->addItem(QStringLiteral("Speed (50 to 68)"), int(StepLoop::Speed));
    m_loop->addItem(QStringLiteral("Current (50 to 67)"), int(StepLoop::Current));
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("TextFrom"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("TextTo"));
    for (QLineEdit *edit : {m_from, m_to})
        edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000000.0")) + 12);
    m_fromUnit = new QLabel(this);
    m_toUnit = new QLabel(this);
    m_timeBase = new QComboBox(this);
    m_timeBase->setObjectName(QStringLiteral("ComboTimeBase"));
    // Each entry's data is its ms per division, which loadControls finds by value with findData.
    for (const int ms : TimeBases)
        m_timeBase->addItem(QStringLiteral("%1 ms/div").arg(ms), ms);
    m_band = new QDoubleSpinBox(this);
    m_band->setObjectName(QStringLiteral("SpinBand"));
    // The band can be set from 0.5 % to 20 % in half-percent steps; setValue clamps any loaded
    // value into this range.
    m_band->setRange(0.5, 20);
    m_band->setSingleStep(0.5);
    m_band->setDecimals(1);
    m_band->setSuffix(QStringLiteral(" %"));
    request->addWidget(label(QStringLiteral("&Loop"), m_loop));
    request->addWidget(m_loop);
    request->addSpacing(8);
    request->addWidget(label(QStringLiteral("&From"), m_from));
    request->addWidget(m_from);
    request->addWidget(m_fromUnit);
    request->addSpacing(8);
    request->addWidget(label(QStringLiteral("&To"), m_to));
    request->addWidget(m_to);
    request->addWidget(m_toUnit);
    request->addSpacing(8);
    request->addWidget(label(QStringLiteral("Time &base"), m_timeBase));
    request->addWidget(m_timeBase);
    request->addWidget(label(QStringLiteral("Settling &band \u00b1"), m_band));
    request->addWidget(m_band);
    request->addStretch(1);
    layout->addLayout(request);

    auto *run = new QHBoxLayout;
    m_step = button("ButtonStep", QStringLiteral("&Step"), &StepResponse::ButtonStep_Click);
    m_abort = button("ButtonAbort", QStringLiteral("&Abort"), &StepResponse::ButtonAbort_Click);
    // Draws the acquisition's progress gauge. The gaugeChanged connection below repaints it.
    m_gauge = new FloodGauge(m_recorder->acquisition().gauge(), this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setMinimumHeight(m_step->sizeHint().height() - 4);
    run->addWidget(m_step);
    run->addWidget(m_abort);
    run->addWidget(m_gauge, 1);
    layout->addLayout(run);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LblMessage"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto *split = new QSplitter(Qt::Vertical, this);
    // The view holds a reference to m_tries. Loading later assigns into the same object, so the
    // reference stays valid.
    m_plot = new StepPlotView(m_tries, split);
    m_plot->setObjectName(QStringLiteral("StepPlot"));
    m_table = new QTableWidget(0, ColumnCount, split);
    m_table->setObjectName(QStringLiteral("TableTries"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Try"), QStringLiteral("Gains"), QStringLiteral("Levels"),
                                        QStringLiteral("Rise (ms)"), QStringLiteral("Peak (ms)"),
                                        QStringLiteral("Overshoot (%)"), QStringLiteral("Settling (ms)"),
                                        QStringLiteral("Error"), QStringLiteral("Resolution"), QStringLiteral("Note")});
    // One whole row at a time, read-only. The current row is mirrored into m_tries.selected by the
    // currentCellChanged handler below.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    split->addWidget(m_plot);
    split->addWidget(m_table);
    // The plot gets three parts of the height to the table's two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    m_limitNote = new QLabel(this);
    m_limitNote->setObjectName(QStringLiteral("LblCurrentLimited"));
    layout->addWidget(m_limitNote);

    // The sweep: one gain over a list of values, the best try within an overshoot limit.
    auto *sweep = new QHBoxLayout;
    m_sweep = new QLineEdit(this);
    m_sweep->setObjectName(QStringLiteral("TextSweep"));
    // An example of the text StepRun::ParseSweep takes: a parameter, then its values.
    m_sweep->setPlaceholderText(QStringLiteral("20: 80, 100, 120, 140"));
    m_overshootLimit = new QDoubleSpinBox(this);
    m_overshootLimit->setObjectName(QStringLiteral("SpinOvershootLimit"));
    m_overshootLimit->setRange(0, 100);
    m_overshootLimit->setDecimals(1);
    m_overshootLimit->setSuffix(QStringLiteral(" %"));
    m_sweepButton = button("ButtonSweep", QStringLiteral("S&weep"), &StepResponse::ButtonSweep_Click);
    sweep->addWidget(label(QStringLiteral("&Gain sweep"), m_sweep));
    sweep->addWidget(m_sweep, 1);
    sweep->addWidget(label(QStringLiteral("Best within overshoot &limit"), m_overshootLimit));
    sweep->addWidget(m_overshootLimit);
    sweep->addWidget(m_sweepButton);
    layout->addLayout(sweep);

    auto *restore = new QHBoxLayout;
    m_restore = new QLabel(this);
    m_restore->setObjectName(QStringLiteral("LblRestore"));
    m_restore->setStyleSheet(QStringLiteral("color: #d01c1c; font-weight: bold;"));
    m_restore->setWordWrap(true);
    m_writeBack = button("ButtonWriteBack", QStringLiteral("Write &back"), &StepResponse::ButtonWriteBack_Click);
    restore->addWidget(m_restore, 1);
    restore->addWidget(m_writeBack);
    layout->addLayout(restore);

    auto *buttons = new QHBoxLayout;
    m_store = button("ButtonStore", QStringLiteral("St&ore gains of the try..."), &StepResponse::ButtonStore_Click);
    m_exportCsv = button("ButtonExportCsv", QStringLiteral("Export &CSV..."), &StepResponse::ButtonExportCsv_Click);
    m_exportPicture = button("ButtonExportPicture", QStringLiteral("Export &picture..."), &StepResponse::ButtonExportPicture_Click);
    m_copy = button("ButtonCopy", QStringLiteral("Cop&y"), &StepResponse::ButtonCopy_Click);
    m_remove = button("ButtonRemove", QStringLiteral("&Remove try"), &StepResponse::ButtonRemove_Click);
    m_addToReport = button("ButtonAddToReport", QStringLiteral("A&dd to report"), &StepResponse::ButtonAddToReport_Click);
    m_close = button("ButtonClose", QStringLiteral("&Close"), &StepResponse::ButtonClose_Click);
    for (QPushButton *b : {m_store, m_exportCsv, m_exportPicture, m_copy, m_remove, m_addToReport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // Runs only while something is pending; showRestore starts and stops it.
    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setInterval(RestoreRetryMs);
    connect(m_restoreTimer, &QTimer::timeout, this, &StepResponse::tryPendingRestore);

    connect(m_loop, &QComboBox::currentIndexChanged, this, [this] {
        m_fromUnit->setText(unitText());
        m_toUnit->setText(unitText());
    });
    // A new limit can change which try is best, so the plot and the table are redrawn.
    connect(m_overshootLimit, &QDoubleSpinBox::valueChanged, this, &StepResponse::showTries);
    // showTries blocks the table's signals while it rebuilds, so this handler runs only for the
    // person's own row changes. The guard skips a redraw when the row is already the selected one.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_tries.selected() == row)
            return;
        m_tries.setSelected(row);
        m_plot->update();
        showTries();
    });
    // qOverload<> picks the no-argument update() out of QWidget's overloads.
    connect(&m_recorder->acquisition(), &ScopeAcquisition::gaugeChanged, m_gauge, qOverload<>(&QWidget::update));

    // If the saved loop leaves the index at 0, currentIndexChanged never fires, so the unit labels
    // are set by hand right after.
    loadControls();
    m_fromUnit->setText(unitText());
    m_toUnit->setText(unitText());
    // The tries kept with the last layout come back.
    QFile saved(TriesFilePath(m_shell.state().settingsFilePath));
    QStringList leftOut;
    // A missing file has size 0 and fails to open, which leaves m_tries empty. JSON that is not an
    // array gives an empty array. Entries FromJson rejects come back in leftOut with their
    // reasons.
    if (saved.size() <= MaxTriesFileBytes && saved.open(QIODevice::ReadOnly))
        m_tries = StepTries::FromJson(QJsonDocument::fromJson(saved.readAll()).array(), &leftOut);
    if (!leftOut.isEmpty())
        m_message->setText(QStringLiteral("Saved tries left out: %1.").arg(leftOut.join(QStringLiteral("; "))));
    // The table, the enabled states and the restore line are set once from the loaded state.
    showTries();
    showRunning();
    showRestore();
}

StepResponse::~StepResponse() = default;

QString StepResponse::TriesFilePath(const QString &settingsFilePath)
{
    // For a settings file "dir/app.ini" this gives "dir/StepTries.json".
    return QFileInfo(settingsFilePath).absoluteDir().filePath(QStringLiteral("StepTries.json"));
}

QString StepResponse::unitText() const
{
    return StepTries::Unit(StepLoop(m_loop->currentData().toInt()));
}

int StepResponse::bestTry() const
{
    // The index of the best try under the current overshoot limit; it is passed on to the plot,
    // the table's bold row and every picture export.
    return m_tries.best(m_overshootLimit->value());
}

QString StepResponse::restoreWarning() const
{
    // Empty whenever showRestore has hidden the label, meaning nothing is pending.
    return m_restore->isVisible() ? m_restore->text() : QString();
}

// ---------------------------------------------------------------------------
// Controls and their settings

void StepResponse::loadControls()
{
    const QString file = m_shell.state().settingsFilePath;
    // An empty or missing key falls back to the given default.
    const auto text = [&](const char *key, const QString &fallback) {
        const QString value = Profile::ReadText(file, Section, QString::fromLatin1(key), QString(), 256);
        return value.isEmpty() ? fallback : value;
    };
    // Only "1" selects the second item (Current); any other saved text selects Speed.
    m_loop->setCurrentIndex(text("LOOP", QStringLiteral("0")) == QLatin1String("1") ? 1 : 0);
    m_from->setText(text("FROM", QStringLiteral("0")));
    m_to->setText(text("TO", QStringLiteral("100")));
    // A saved time base that is not in the list gives -1 from findData, and the default time base
    // is used instead.
    const int timeBase = m_timeBase->findData(text("TIMEBASE", QString::number(DefaultTimeBase)).toInt());
    m_timeBase->setCurrentIndex(timeBase >= 0 ? timeBase : m_timeBase->findData(DefaultTimeBase));
    // Text that is not a number gives 2 %. A number out of range is clamped by the spin box.
    m_band->setValue(Number(text("BAND", QStringLiteral("2"))).value_or(2));
    m_sweep->setText(text("SWEEP", QString()));
    m_overshootLimit->setValue(Number(text("LIMIT", QStringLiteral("10"))).value_or(10));
}

// Numbers are written in the C locale, so loadControls reads them back the same on any desktop.
void StepResponse::saveControls() const
{
    const QString file = m_shell.state().settingsFilePath;
    const auto write = [&](const char *key, const QString &value) {
        Profile::WriteText(file, Section, QString::fromLatin1(key), value);
    };
    write("LOOP", QString::number(m_loop->currentIndex()));
    write("FROM", m_from->text().trimmed());
    write("TO", m_to->text().trimmed());
    write("TIMEBASE", QString::number(m_timeBase->currentData().toInt()));
    write("BAND", QLocale::c().toString(m_band->value()));
    write("SWEEP", m_sweep->text().trimmed());
    write("LIMIT", QLocale::c().toString(m_overshootLimit->value()));
}

// Only the format and equality are checked here (from 0 to 0 is refused). Loop limits and level
// ranges are checked by StepRun::refusal in readyToMove.
std::optional<StepRequest> StepResponse::requestFromControls()
{
    const std::optional<double> from = Number(m_from->text());
    const std::optional<double> to = Number(m_to->text());
    if (!from || !to) {
        m_shell.person().showMessage(QStringLiteral("Type the levels before and after the step as numbers."),
                                     QStringLiteral("Step response"), PersonService::Icon::Exclamation);
        return std::nullopt;
    }
    if (*from == *to) {
        m_shell.person().showMessage(QStringLiteral("The levels before and after the step are the same."),
                                     QStringLiteral("Step response"), PersonService::Icon::Exclamation);
        return std::nullopt;
    }
    StepRequest request;
    request.loop = StepLoop(m_loop->currentData().toInt());
    request.from = *from;
    request.to = *to;
    request.msPerDivision = m_timeBase->currentData().toInt();
    request.bandPercent = m_band->value();
    return request;
}

// The checks run in this order and stop at the first one that fails, each with its own message. A
// named holder is reported before a download reservation, a busy link, and finally an offline
// drive.
bool StepResponse::lineFree()
{
    PersonService &person = m_shell.person();
    const DriveLink &link = m_shell.link();
    // Another window drives the command or holds the line: its work is not the drive's failure.
    if (const QString holder = link.holder(); !holder.isEmpty()) {
        person.showMessage(QStringLiteral("The window \"%1\" is using the drive: nothing is sent for the step until it is done.")
                               .arg(holder),
                           QStringLiteral("Warning"), PersonService::Icon::Stop);
        return false;
    }
    if (link.reserved()) {
        person.showMessage(QStringLiteral("A program download is running: nothing else is sent to the drive until it ends."),
                           QStringLiteral("Warning"), PersonService::Icon::Stop);
        return false;
    }
    if (link.busy()) {
        person.showMessage(QStringLiteral("Another window is using the drive: nothing is sent for the step until it is done."),
                           QStringLiteral("Warning"), PersonService::Icon::Stop);
        return false;
    }
    if (!m_shell.state().session.DriveOnline) {
        person.showMessage(QStringLiteral("Drive not online !"), QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        return false;
    }
    return true;
}

bool StepResponse::readyToMove(const StepRequest &request)
{
    PersonService &person = m_shell.person();
    // Cleared first, so a mode changed for an earlier run is never put back on this run's account.
    m_modeChangedFrom.reset();
    if (!lineFree())
        return false;
    const std::optional<int> mode = m_run->readMode();
    if (!mode) {
        person.showMessage(QStringLiteral("The command mode (parameter 27) could not be read."), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
        return false;
    }
    // The loop and the levels are checked before anything is asked or written.
    StepTry check;
    // The check runs on a throwaway try, before any question is asked or anything is written.
    if (const QString refused = m_run->refusal(request, check, false); !refused.isEmpty()) {
        person.showMessage(QStringLiteral("Step refused, nothing written: %1.").arg(refused), QStringLiteral("Step response"),
                           PersonService::Icon::Exclamation);
        return false;
    }
    // A mode other than 0 is the non-digital case. Declining here leaves the drive as it was.
    if (*mode != 0
        && person.showMessage(QStringLiteral("Drive is not in digital command mode.\nThe step response is available "
                                             "only in digital\nWould you to set the drive in digital mode ?"),
                              QStringLiteral("Warning"), PersonService::Icon::Exclamation, PersonService::Buttons::YesNo)
               != PersonService::Answer::Yes)
        return false;
    // The motion warning is asked once per window; after one Ok, m_moveAccepted stays true.
    if (!m_moveAccepted) {
        const QString unit = StepTries::Unit(request.loop);
        if (person.showMessage(QStringLiteral("The motor will move: the command steps from %1 %3 to %2 %3.\n"
                                              "Make sure the machine can move freely.")
                                   .arg(request.from).arg(request.to).arg(unit),
                               QStringLiteral("Step response"), PersonService::Icon::Exclamation,
                               PersonService::Buttons::OkCancel)
            != PersonService::Answer::Ok)
            return false;
        m_moveAccepted = true;
    }
    if (*mode != 0) {
        // Only now, with both answers given, does the drive change.
        StepRestore left;
        QString failure;
        // The left record is kept even when entering digital mode fails, so whatever the attempt
        // changed joins m_pending. Its doneText is quoted only when nothing stays pending.
        const bool set = m_run->enterDigitalMode(*mode, left, failure);
        keepPending(left);
        if (!set) {
            QString text = QStringLiteral("Step not started: %1.").arg(failure);
            if (!left.pending() && !left.doneText.isEmpty())
                text += QStringLiteral(" %1.").arg(left.doneText);
            person.showMessage(text, QStringLiteral("Warning"), PersonService::Icon::Exclamation);
            return false;
        }
        // Remembered so a refused step or sweep can put the mode back through putModeBack.
        m_modeChangedFrom = *mode;
    }
    return true;
}

// Called when a step or sweep was refused after the mode had been changed. The mode is reset
// before the restore so it cannot be put back twice. What is still away goes to m_pending, and the
// text gets either what remains or what was put back.
void StepResponse::putModeBack(QString &text)
{
    if (!m_modeChangedFrom)
        return;
    StepRestore left;
    left.mode = *m_modeChangedFrom;
    m_modeChangedFrom.reset();
    m_run->restore(left);
    keepPending(left);
    text += left.pending() ? QStringLiteral(" %1.").arg(left.text()) : QStringLiteral(" %1.").arg(left.doneText);
}

// ---------------------------------------------------------------------------
// Running

void StepResponse::runExclusive(const std::function<void()> &work)
{
    DriveLink &link = m_shell.link();
    // m_running is set before the work starts, so clicks delivered by the event pump are ignored
    // by the handlers' checks.
    m_running = true;
    m_message->clear();
    showRunning();
    {
        // Nothing else talks to the drive while the step runs: the levels and the gains
        // are this window's until they are back.
        const DriveLink::Reservation reservation(link, windowTitle());
        const DriveLink::OwnerScope owner(link);
        // The pump lets the window repaint and take an Abort click during the work. EventsRunScope
        // marks the link while those events run.
        const auto pump = [&link] {
            const DriveLink::EventsRunScope events(link);
            QCoreApplication::processEvents();
        };
        m_run->setEventPump(pump);
        m_recorder->setEventPump(pump);
        work();
        // The pumps capture the link by reference and are cleared so neither object calls them
        // after this scope.
        m_run->setEventPump({});
        m_recorder->setEventPump({});
    }
    m_running = false;
    showRunning();
    // A close asked for during the run is deferred to the next event-loop turn, so the window is
    // not torn down inside this call.
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, [this] { closeWindow(); });
}

bool StepResponse::originalGainBack()
{
    // One restore attempt first, so a gain that can already go back does not block the request.
    tryPendingRestore();
    if (!m_pending.pending())
        return true;
    m_shell.person().showMessage(m_pending.gain ? QStringLiteral("Write the original gain back first.")
                                                : QStringLiteral("Not yet back: %1. Write it back first.").arg(m_pending.text()),
                                 QStringLiteral("Step response"), PersonService::Icon::Exclamation);
    return false;
}

void StepResponse::keepPending(const StepRestore &left)
{
    // Merging never clears anything: the command flag stays set once set, and gain and mode are
    // replaced only when left has one. For example, a pending gain merged with a left mode 3 keeps
    // both pending. doneText is cleared because the merged state has not been put back.
    m_pending.command = m_pending.command || left.command;
    if (left.gain)
        m_pending.gain = left.gain;
    if (left.mode)
        m_pending.mode = left.mode;
    m_pending.doneText.clear();
    showRestore();
}

void StepResponse::ButtonStep_Click()
{
    if (m_running || !originalGainBack())
        return;
    const std::optional<StepRequest> request = requestFromControls();
    if (!request || !readyToMove(*request))
        return;
    // The recorder's wait follows the chosen time base, so a slow time base does not time out
    // early.
    m_recorder->setTimeoutSeconds(ScopeStepRecorder::TimeoutSeconds(request->msPerDivision));
    StepTry step;
    runExclusive([&] { step = m_run->run(*request); });
    if (step.commandLeft) {
        // The stop was not confirmed: 50 to 0 and the mode back, tried until they are.
        StepRestore left;
        left.command = true;
        // The mode changed for this step joins the pending restore, so it goes back after the
        // command.
        left.mode = m_modeChangedFrom;
        m_modeChangedFrom.reset();
        keepPending(left);
    }
    showTry(step);
}

void StepResponse::ButtonSweep_Click()
{
    if (m_running || !originalGainBack())
        return;
    const std::optional<StepRequest> request = requestFromControls();
    if (!request)
        return;
    QString error;
    // The list is parsed before readyToMove, so bad sweep text neither asks questions nor changes
    // the mode.
    const std::optional<SweepList> list = StepRun::ParseSweep(m_sweep->text(), request->loop, error);
    if (!list) {
        m_shell.person().showMessage(error, QStringLiteral("Step response"), PersonService::Icon::Exclamation);
        return;
    }
    if (!readyToMove(*request))
        return;
    m_recorder->setTimeoutSeconds(ScopeStepRecorder::TimeoutSeconds(request->msPerDivision));
    SweepResult result;
    // Fed during the run and shown through the event pump, with the value's place in the list.
    m_run->setSweepProgress([this, parameter = list->parameter](int value, int place, int count) {
        m_message->setText(QStringLiteral("Sweep running: parameter %1 = %2 (%3 of %4).").arg(parameter).arg(value).arg(place).arg(count));
    });
    runExclusive([&] { result = m_run->sweep(*request, list->parameter, list->values); });
    m_run->setSweepProgress({});
    // Rows are kept even when the sweep stopped early, so the tries that did run are not lost.
    for (const SweepRow &row : result.rows)
        m_tries.add(row.step);
    StepRestore left = result.left;
    // When the sweep left something pending, the changed mode joins it and the local record is
    // reset, so putModeBack below leaves it alone. Otherwise the mode stays local for a refusal to
    // put back.
    if (left.pending() && m_modeChangedFrom)
        left.mode = m_modeChangedFrom;
    if (left.pending())
        m_modeChangedFrom.reset();
    keepPending(left);
    showTries();
    // Where the gain stands, said with whatever ended the sweep.
    const QString gainText = !result.originalRead ? QString()
                             : result.restored    ? QStringLiteral("parameter %1 is back at %2").arg(result.parameter).arg(result.original)
                                                  : result.restoreFailure;
    if (result.refused) {
        QString text = m_modeChangedFrom ? QStringLiteral("Sweep refused: %1.").arg(result.failure)
                                         : QStringLiteral("Sweep refused, nothing written: %1.").arg(result.failure);
        putModeBack(text);
        m_shell.person().showMessage(text, QStringLiteral("Step response"), PersonService::Icon::Exclamation);
    } else if (!result.completed) {
        // An abort is read from the last row's try, so a sweep that stopped before any row counts
        // as stopped with its failure.
        const bool aborted = !result.rows.isEmpty() && result.rows.last().step.aborted;
        const QString ended = aborted ? QStringLiteral("Sweep aborted") : QStringLiteral("Sweep stopped: %1").arg(result.failure);
        m_message->setText(gainText.isEmpty() ? ended + u'.' : QStringLiteral("%1; %2.").arg(ended, gainText));
    } else if (result.restored) {
        m_message->setText(QStringLiteral("Sweep done: %1.").arg(gainText));
    } else {
        // No value runs any more; the red line below says where the gain stands.
        m_message->setText(gainText.isEmpty() ? QStringLiteral("Sweep done.") : QStringLiteral("Sweep done; %1.").arg(gainText));
    }
}

void StepResponse::ButtonAbort_Click()
{
    // Only a request: the run ends the try itself, with its stop and restore.
    if (m_running)
        m_run->requestAbort();
}

void StepResponse::showTry(const StepTry &step)
{
    // A measured try is kept. A refused one gets a message and the mode back. A failed one falls
    // through to the text below.
    switch (step.outcome) {
    case StepTry::Outcome::Measured:
        m_tries.add(step);
        showTries();
        return;
    case StepTry::Outcome::Refused: {
        QString text = m_modeChangedFrom ? QStringLiteral("Step refused: %1.").arg(step.failure)
                                         : QStringLiteral("Step refused, nothing written: %1.").arg(step.failure);
        putModeBack(text);
        m_shell.person().showMessage(text, QStringLiteral("Step response"), PersonService::Icon::Exclamation);
        return;
    }
    case StepTry::Outcome::Failed:
        break;
    }
    QString text = step.aborted ? QStringLiteral("Step aborted.") : QStringLiteral("Step failed: %1.").arg(step.failure);
    // The stop failure is added only when it is not the same text as the main failure.
    if (!step.commandStopped && !step.stopFailure.isEmpty() && step.stopFailure != step.failure)
        text += QStringLiteral(" Not stopped: %1.").arg(step.stopFailure);
    // Where the command stands after it (a command not back is said in red below).
    if (!step.commandLeft && !step.gains.isEmpty())
        text += QStringLiteral(" The command (parameter 50) is at 0.");
    m_message->setText(text);
}

// ---------------------------------------------------------------------------
// The gain a sweep left changed

void StepResponse::tryPendingRestore()
{
    const DriveLink &link = m_shell.link();
    // Nothing is tried while nothing is pending, while this window's own run holds the line, or
    // while anyone else uses it. The timer, the run and store buttons and closing all call this.
    if (!m_pending.pending() || m_running || link.busy() || link.reserved() || !link.holder().isEmpty())
        return;
    if (m_run->restore(m_pending))
        m_message->setText(QStringLiteral("Put back: %1.").arg(m_pending.doneText));
    showRestore();
}

void StepResponse::ButtonWriteBack_Click()
{
    tryPendingRestore();
    // The red line's text becomes a message only when the attempt left something pending.
    if (m_pending.pending())
        m_shell.person().showMessage(m_restore->text() + u'.', QStringLiteral("Step response"),
                                     PersonService::Icon::Exclamation);
}

void StepResponse::showRestore()
{
    const bool pending = m_pending.pending();
    m_restore->setText(m_pending.text());
    // No store anywhere while a swept gain may still be in the drive.
    m_shell.state().flags.PendingRestore = m_pending.text();
    m_restore->setVisible(pending);
    m_writeBack->setVisible(pending);
    if (pending)
        m_restoreTimer->start();
    else
        m_restoreTimer->stop();
}

void StepResponse::ButtonStore_Click()
{
    const int index = m_tries.selected();
    // Without a selected try there are no gains to store.
    if (m_running || index < 0)
        return;
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    PersonService &person = m_shell.person();
    const StepTries::Entry &entry = m_tries.at(index);
    const QString gains = StepTries::GainsText(entry.step);
    // The checks run in this order: the try's own refusal, the line, any pending gain, then the
    // person's Yes. Nothing is written before all of them pass.
    if (!entry.storeRefusal.isEmpty()) {
        person.showMessage(QStringLiteral("The gains of %1 cannot be stored, nothing written: %2.")
                               .arg(StepTries::Name(entry), entry.storeRefusal),
                           QStringLiteral("Step response"), PersonService::Icon::Exclamation);
        return;
    }
    if (!lineFree())
        return;
    if (!originalGainBack())
        return;
    if (person.showMessage(QStringLiteral("Write the gains of %1 (%2) into the drive and store its parameters in its "
                                          "memory?")
                               .arg(StepTries::Name(entry), gains),
                           QStringLiteral("Step response"), PersonService::Icon::Question, PersonService::Buttons::YesNo)
        != PersonService::Answer::Yes)
        return;
    for (const auto &[parameter, value] : entry.step.gains) {
        bool written = false;
        {
            QuietWriteScope quiet(state.flags);
            // Only the write is inside the quiet scope; the read-back below is not.
            written = link.WriteParameter(state.session.AxisNumber, value, parameter);
        }
        const ReadResult back = link.ReadParameter(state.session.AxisNumber, parameter);
        // Each gain is read back and compared. At the first mismatch the loop returns before the
        // store command, and gains already written stay written.
        if (!written || !back.isValue() || back.toInt() != value) {
            person.showMessage(QStringLiteral("Parameter %1 could not be set to %2: nothing stored.").arg(parameter).arg(value),
                               QStringLiteral("Warning"), PersonService::Icon::Exclamation);
            return;
        }
    }
    // Whether the store went out is judged by the counter: 4 before and 4 after reports "not
    // stored".
    const int storesBefore = state.flags.StoresSent;
    link.StoreParametersInDrive();
    m_message->setText(state.flags.StoresSent != storesBefore
                           ? QStringLiteral("%1 written and stored in the drive.").arg(gains)
                           : QStringLiteral("%1 written but not stored in the drive.").arg(gains));
}

// ---------------------------------------------------------------------------
// The tries

void StepResponse::showTries()
{
    const int best = bestTry();
    m_plot->setBest(best);
    m_plot->update();
    // Blocks currentCellChanged while the rows are rebuilt and the selection is set again, so
    // neither changes m_tries.selected.
    const QSignalBlocker block(m_table);
    m_table->setRowCount(m_tries.count());
    for (int i = 0; i < m_tries.count(); ++i) {
        const StepTries::Entry &entry = m_tries.at(i);
        const StepTry &s = entry.step;
        const StepFigures &f = s.figures;
        const QString unit = StepTries::Unit(s.request.loop);
        QStringList notes;
        if (i == best)
            notes << QStringLiteral("best");
        if (const QString figures = StepTries::FiguresNote(s); !figures.isEmpty())
            notes << figures;
        if (!entry.storeRefusal.isEmpty())
            notes << QStringLiteral("not for a store: ") + entry.storeRefusal;
        const QString note = notes.join(QStringLiteral("; "));
        // Levels use up to six significant digits (0.1234567 shows as 0.123457). A resolution of 0
        // or less shows as "-". The list must have ColumnCount entries, because cells[c] is read
        // for every column.
        const QStringList cells{StepTries::Name(entry), StepTries::GainsText(s),
                                QStringLiteral("%1 \u2192 %2 %3").arg(QString::number(s.record.levelBefore, 'g', 6), QString::number(s.record.levelAfter, 'g', 6), unit),
                                Cell(f.riseTime, 2), Cell(f.peakTime, 2), Cell(f.overshoot, 1), Cell(f.settlingTime, 2),
                                f.steadyStateError.available ? QStringLiteral("%1 %2").arg(Cell(f.steadyStateError, 2), unit)
                                                             : Cell(f.steadyStateError, 2),
                                s.record.resolution > 0 ? QStringLiteral("%1 %2").arg(Number2(s.record.resolution), unit)
                                                        : QStringLiteral("-"),
                                note};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            QFont font = item->font();
            font.setBold(i == best);
            item->setFont(font);
            if (c >= ColRise && c <= ColResolution)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only the Try cell is coloured, by the try's number, so its colour matches its curve
            // in the plot.
            item->setForeground(c == ColTry ? QBrush(StepPlotView::tryColour(entry.number, palette())) : QBrush());
            m_table->setItem(i, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    if (m_tries.selected() >= 0)
        m_table->selectRow(m_tries.selected());
    const int selected = m_tries.selected();
    // The current-limit note belongs only to the selected try and is hidden when it is empty.
    m_limitNote->setText(selected >= 0 ? m_tries.at(selected).step.figures.currentLimitedText : QString());
    m_limitNote->setVisible(!m_limitNote->text().isEmpty());
    // Called last because Store's state depends on the selection set just above.
    showRunning();
}

void StepResponse::showRunning()
{
    // While running, only Abort is enabled. Store needs a selected try, and the exports, copy,
    // remove and report need at least one try.
    const bool any = !m_tries.isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{m_step, m_sweepButton, m_loop, m_from, m_to, m_timeBase, m_band,
                                                       m_sweep, m_close})
        w->setEnabled(!m_running);
    m_abort->setEnabled(m_running);
    m_store->setEnabled(!m_running && m_tries.selected() >= 0);
    for (QPushButton *b : {m_exportCsv, m_exportPicture, m_copy, m_remove, m_addToReport})
        b->setEnabled(!m_running && any);
}

void StepResponse::ButtonRemove_Click()
{
    if (m_running)
        return;
    // Removes the table's selected row, then rebuilds the whole table and the plot.
    m_tries.remove(m_tries.selected());
    showTries();
}

void StepResponse::ButtonExportCsv_Click()
{
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Export step tries as CSV");
    // The filter lists description and pattern pairs separated by "|".
    request.filter = QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("csv");
    request.initialFolder = m_shell.state().settings.ScopeFolder;
    request.initialName = QStringLiteral("steps.csv");
    const QString path = AskExportPath(m_shell.person(), request);
    if (!path.isEmpty())
        WriteExport(m_shell.person(), path, [&](QString *error) { return ReplaceFileContent(path, m_tries.csv(), error); });
}

void StepResponse::ButtonExportPicture_Click()
{
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Export step picture");
    request.filter = QStringLiteral("PNG pictures (*.png)|*.png|SVG drawings (*.svg)|*.svg|All files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("png");
    request.initialFolder = m_shell.state().settings.ScopeFolder;
    request.initialName = QStringLiteral("steps.png");
    const QString path = AskExportPath(m_shell.person(), request);
    if (path.isEmpty())
        return;
    // Only an .svg suffix, in any case, gives SVG; any other name (even "steps.jpg") is written as
    // PNG.
    const bool svg = QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    WriteExport(m_shell.person(), path, [&](QString *error) {
        return svg ? StepPicture::WriteSvg(path, m_tries, bestTry(), PictureSize, error)
                   : StepPicture::WritePng(path, m_tries, bestTry(), PictureSize, error);
    });
}

void StepResponse::ButtonCopy_Click()
{
    // The figures as text for a table, the picture for a document.
    auto *data = new QMimeData;
    data->setText(m_tries.figuresTabText());
    data->setImageData(StepPicture::Image(m_tries, bestTry(), PictureSize));
    QApplication::clipboard()->setMimeData(data);
}

void StepResponse::ButtonAddToReport_Click()
{
    // The plot and the table's figures go into the commissioning report's list.
    const QByteArray png = ReportOutput::PictureBytes(StepPicture::Image(m_tries, bestTry(), PictureSize));
    QString figures = m_tries.figuresTabText();
    // Tabs become two spaces for the report's text, and the ends are trimmed.
    figures.replace(QLatin1Char('\t'), QStringLiteral("  "));
    m_shell.state().reportPictures.add({QStringLiteral("Step response"), figures.trimmed(), png, {}});
    m_message->setText(QStringLiteral("Added to the report: the plot and the figures of %1.")
                           .arg(m_tries.count() == 1 ? QStringLiteral("1 try") : QStringLiteral("%1 tries").arg(m_tries.count())));
}

void StepResponse::ButtonClose_Click()
{
    closeWindow();
}

// ---------------------------------------------------------------------------
// Closing

bool StepResponse::Form_QueryUnload(CloseReason reason)
{
    // The window stays open for now. The abort ends the run, and runExclusive closes the window
    // once the run has returned.
    if (m_running) {
        // The try ends first, with its stop and restore; the window closes after it.
        m_closeAfterRun = true;
        m_run->requestAbort();
        return false;
    }
    // One last attempt, so a restore that can already go through does not ask the question.
    tryPendingRestore();
    if (!m_pending.pending())
        return true;
    // Never closed on what is still away from where it was without the person's word.
    const QString text = reason == CloseReason::MainWindowClosing
                             ? QStringLiteral("Not yet back in the drive: %1.\nClose anyway? Nothing will put it back.")
                             : QStringLiteral("Not yet back in the drive: %1.\nClose the window? The program goes on putting it "
                                              "back while the drive answers, and says when it is back.");
    return m_shell.person().showMessage(text.arg(m_pending.text()), QStringLiteral("Step response"),
                                        PersonService::Icon::Exclamation, PersonService::Buttons::YesNo)
           == PersonService::Answer::Yes;
}

void StepResponse::Form_Unload()
{
    // The window's own timer stops. One last try runs, then any remainder goes to a keeper unless
    // the main window is closing. Moving m_recorder and m_run leaves them null, so nothing in the
    // window may use them afterwards.
    m_restoreTimer->stop();
    tryPendingRestore();
    if (m_pending.pending() && closeReason() != CloseReason::MainWindowClosing)
        new PendingRestoreKeeper(m_shell, std::move(m_recorder), std::move(m_run), m_pending);
}

void StepResponse::saveWithLayout()
{
    // The controls go into the profile, and the tries are written as compact JSON next to it.
    saveControls();
    // On the way out there is no one to tell: a file that cannot be written keeps the tries saved before.
    [[maybe_unused]] const bool saved = ReplaceFileContent(TriesFilePath(m_shell.state().settingsFilePath),
                                                           QJsonDocument(m_tries.toJson()).toJson(QJsonDocument::Compact));
}
