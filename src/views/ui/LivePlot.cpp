/*
 * Lets up to LivePlotRecord::MaxChannels catalogue parameters be chosen, polls them through a
 * LivePlotPoller into the LivePlotRecord this window owns, and hands that same record to a
 * LivePlotView for drawing. Each sampled signal from the poller repaints the view and refreshes
 * the button states and the sample-count line. Start collects the chosen parameters, Pause toggles
 * the poller, Export writes the record's CSV text, and unloading pauses the poller. The channel
 * lists are rebuilt whenever a catalogue is applied, and each channel keeps its choice if that
 * parameter is still defined.
 */
#include "views/ui/LivePlot.h"

#include "app/AppState.h"
#include "core/ExportFile.h"
#include "core/FileReplace.h"
#include "core/PersonService.h"
#include "views/ui/LivePlotView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// The speed is what one watches first.
constexpr int DefaultParameter = 68;
// These are the time-window choices in seconds, each stored as item data of the span box.
// DefaultSpanIndex 2 selects 10 s.
const int Spans[] = {2, 5, 10, 30, 60, 300};
constexpr int DefaultSpanIndex = 2;

// Returns a 12 px icon with a short horizontal bar in the trace colour, so each channel list shows
// the colour its trace will be drawn in.
QIcon Swatch(const QColor &colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(QRect(1, 5, 10, 3), colour);
    return QIcon(pixmap);
}
} // namespace

// m_record is declared before m_poller, so it is already constructed when it is passed to the
// poller.
LivePlot::LivePlot(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent), m_poller(shell.state(), shell.link(), m_record)
{
    setObjectName(QStringLiteral("LivePlot"));
    setWindowTitle(QStringLiteral("Live plot"));

    auto *layout = new QVBoxLayout(this);
    auto *channels = new QGridLayout;
    for (int c = 0; c < LivePlotRecord::MaxChannels; ++c) {
        auto *label = new QLabel(QStringLiteral("Channel %1").arg(c + 1), this);
        m_channels[c] = new QComboBox(this);
        m_channels[c]->setObjectName(QStringLiteral("ComboChannel%1").arg(c + 1));
        m_channels[c]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_channels[c]->setMinimumContentsLength(16);
        label->setBuddy(m_channels[c]);
        // Two channels share each row: channel c goes to row c/2, with its label in column (c%2)*2
        // and its box beside it. For example, channel index 3 lands in row 1, columns 2 and 3.
        channels->addWidget(label, c / 2, (c % 2) * 2);
        channels->addWidget(m_channels[c], c / 2, (c % 2) * 2 + 1);
    }
    // Only the combo-box columns 1 and 3 stretch, so the labels keep their natural width.
    channels->setColumnStretch(1, 1);
    channels->setColumnStretch(3, 1);
    layout->addLayout(channels);

    auto *buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char *name, const QString &caption, void (LivePlot::*handler)()) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    m_start = makeButton("ButtonStart", QStringLiteral("&Start"), &LivePlot::ButtonStart_Click);
    m_pause = makeButton("ButtonPause", QStringLiteral("&Pause"), &LivePlot::ButtonPause_Click);
    m_export = makeButton("ButtonExport", QStringLiteral("&Export CSV..."), &LivePlot::ButtonExport_Click);
    buttons->addSpacing(12);
    auto *spanLabel = new QLabel(QStringLiteral("Time &window"), this);
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("ComboSpan"));
    for (int seconds : Spans)
        m_span->addItem(QStringLiteral("%1 s").arg(seconds), seconds);
    spanLabel->setBuddy(m_span);
    buttons->addWidget(spanLabel);
    buttons->addWidget(m_span);
    buttons->addSpacing(12);
    buttons->addStretch(1);
    m_close = makeButton("ButtonClose", QStringLiteral("&Close"), &LivePlot::ButtonClose_Click);
    layout->addLayout(buttons);
    // The recording's state on a line of its own: its text grows with the count and
    // would otherwise run under the buttons of a narrow window.
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("LblRate"));
    layout->addWidget(m_rate);

    m_view = new LivePlotView(m_record, this);
    layout->addWidget(m_view, 1);

    // The lists must be filled before setChannelParameter, because it looks the parameter up by
    // item data. If parameter 68 is not defined, the first channel falls back to "(none)".
    fillChannelLists();
    setChannelParameter(0, DefaultParameter);
    m_span->setCurrentIndex(DefaultSpanIndex);
    m_view->setSpanSeconds(Spans[DefaultSpanIndex]);
    // This is connected after the initial setCurrentIndex, which is why the default span is passed
    // to the view by hand just above.
    connect(m_span, &QComboBox::currentIndexChanged, this,
            [this] { m_view->setSpanSeconds(m_span->currentData().toInt()); });
    connect(&m_shell.state().events, &AppEvents::catalogueApplied, this, &LivePlot::fillChannelLists);
    connect(&m_poller, &LivePlotPoller::sampled, this, [this] {
        m_view->update();
        showState();
    });
    showState();
}

void LivePlot::fillChannelLists()
{
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    for (int c = 0; c < LivePlotRecord::MaxChannels; ++c) {
        QComboBox *box = m_channels[c];
        // The current choice is read before the list is cleared. A box that is still empty, as
        // during construction, counts as -1 (none).
        const int chosen = box->count() ? box->currentData().toInt() : -1;
        // Keeps the clear-and-refill from emitting index-change signals for the box.
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(QStringLiteral("(none)"), -1);
        for (int n = 0; n < ParameterCatalogue::Count; ++n) {
            if (catalogue.isDefined(n))
                box->addItem(Swatch(LivePlotView::traceColour(c, palette())),
                             QStringLiteral("%1  %2").arg(n).arg(catalogue.displayName(n).trimmed()), n);
        }
        const int index = box->findData(chosen);
        // A parameter no longer defined in the new catalogue sends the channel back to "(none)" at
        // index 0.
        box->setCurrentIndex(index < 0 ? 0 : index);
    }
}

int LivePlot::channelParameter(int c) const
{
    return m_channels[c]->currentData().toInt();
}

void LivePlot::setChannelParameter(int c, int parameter)
{
    const int index = m_channels[c]->findData(parameter);
    m_channels[c]->setCurrentIndex(index < 0 ? 0 : index);
}

void LivePlot::showState()
{
    const bool recording = m_poller.isRunning();
    m_pause->setText(recording ? QStringLiteral("&Pause") : QStringLiteral("&Resume"));
    // Pause only applies once the record has channels, and Export only once it holds at least one
    // row.
    m_pause->setEnabled(m_record.channelCount() > 0);
    m_export->setEnabled(m_record.size() > 0);
    QString text;
    if (m_record.channelCount() > 0) {
        // Produces text such as "1200 samples, 24.5 /s". A paused recording shows "(paused)" even
        // when the drive is offline.
        text = QStringLiteral("%1 samples, %2 /s").arg(m_record.size()).arg(m_record.sampleRate(), 0, 'f', 1);
        if (!recording)
            text += QStringLiteral("  (paused)");
        else if (!m_shell.state().session.DriveOnline)
            text += QStringLiteral("  (drive offline)");
    }
    m_rate->setText(text);
}

void LivePlot::ButtonStart_Click()
{
    QVector<int> parameters;
    for (int c = 0; c < LivePlotRecord::MaxChannels; ++c) {
        // Channels set to "(none)" are skipped, so the list is packed. For example, choosing only
        // the third channel gives a one-entry list.
        if (channelParameter(c) >= 0)
            parameters << channelParameter(c);
    }
    // The message is shown whenever start returns false. The view and the state line are refreshed
    // in either case.
    if (!m_poller.start(parameters))
        m_shell.person().showMessage(QStringLiteral("Choose at least one parameter to plot."),
                                     QStringLiteral("Live plot"), PersonService::Icon::Information);
    m_view->update();
    showState();
}

void LivePlot::ButtonPause_Click()
{
    if (m_poller.isRunning())
        m_poller.pause();
    else
        m_poller.resume();
    showState();
}

void LivePlot::ButtonExport_Click()
{
    // What is on record now is what is written, also while recording goes on.
    const QByteArray text = m_record.csvText();
    AppState &state = m_shell.state();
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Export live plot");
    request.filter = QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("csv");
    request.initialFolder = state.settings.ScopeFolder;
    request.initialName = QStringLiteral("liveplot.csv");
    const QString path = AskExportPath(m_shell.person(), request);
    // Nothing is written when the dialog yields an empty path. Otherwise WriteExport runs the
    // lambda, which replaces the file with the text captured before the dialog opened.
    if (!path.isEmpty())
        WriteExport(m_shell.person(), path, [&](QString *error) { return ReplaceFileContent(path, text, error); });
}

void LivePlot::ButtonClose_Click()
{
    closeWindow();
}

void LivePlot::Form_Unload()
{
    // Stops polling as the window goes away. The record itself is a member and goes with the
    // window.
    m_poller.pause();
}
