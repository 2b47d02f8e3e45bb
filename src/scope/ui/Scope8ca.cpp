#include "scope/ui/Scope8ca.h"

#include "app/AppState.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ui/ScopeWidgets.h"
#include "scope/ui/Viewer.h"
#include "views/ui/BITEDIT.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

using namespace EightChannel;

namespace
{
// Layout in 1/1440 inch, inside the window.
constexpr int StripLeft = 30;
constexpr int StripWidth = 180;
constexpr int GraphLeft = 240;
constexpr int GraphTop = 60;
constexpr int PanelGap = 60;
constexpr int RightMargin = 60;
constexpr int GaugeGap = 30;
constexpr int GaugeHeight = 255;
constexpr int ButtonGap = 60;
constexpr int ButtonHeight = 375;
constexpr int BottomMargin = 60;
constexpr int ButtonSpacing = 90;
// The plot (graph − 50) sits in the middle of the graph.
constexpr double PlotInset = 25;
// Channel rows of the panel.
constexpr int RowTop = 60;
constexpr int RowPitch = 240;
constexpr int RowHeight = 225;
constexpr int ColourLeft = 60;
constexpr int ColourSize = 165;
constexpr int NameLeft = 300;
constexpr int NameWidth = 1755;
constexpr int ValueLeft = 2115;
constexpr int ValueWidth = 1025;
constexpr int CatchTwips = 80;
// The main window's border beside a widened window.
constexpr int MainEdgeAllowance = 180;

const QColor CursorColour(0, 128, 0);

QColor ColourOf(int paletteIndex)
{
    const Rgb rgb = PaletteColour(paletteIndex);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QString BoxStyle(const QColor &colour)
{
    return QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(colour.name());
}
} // namespace

// The graph PictGraph: white, the grid, the eight traces; it hands its mouse
// events, in plot coordinates, to the window.
class EightChannelGraph : public QWidget
{
public:
    explicit EightChannelGraph(Scope8ca &window, QWidget *parent) : QWidget(parent), m_window(window)
    {
        setObjectName(QStringLiteral("PictGraph"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    double scale() const { return TwipsToPixels(144000, this) / 144000.0; }
    QPointF toPlot(QPointF pixels) const { return pixels / scale() - QPointF(PlotInset, PlotInset); }
    QPointF toPixels(QPointF plot) const { return (plot + QPointF(PlotInset, PlotInset)) * scale(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ScopeLook::Paper());
        const PlotSize plot = m_window.plot();
        if (!plot.drawable())
            return;
        painter.setPen(QPen(ScopeLook::Grid(), 0));
        for (const QLineF &line : GridLines(plot)) {
            const QPointF a = toPixels(line.p1());
            const QPointF b = toPixels(line.p2());
            painter.drawLine(QPointF(std::floor(a.x()) + 0.5, std::floor(a.y()) + 0.5),
                             QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
            const QVector<QPointF> points = m_window.tracePoints(c);
            if (points.isEmpty())
                continue;
            QPainterPath path(toPixels(points.first()));
            for (int k = 1; k < points.size(); ++k)
                path.lineTo(toPixels(points[k]));
            painter.setPen(QPen(ScopeLook::OnPaper(ColourOf(m_window.m_table[size_t(c)].colour)), 2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
        if (const QString note = m_window.channelsNote(); !note.isEmpty()) {
            painter.setPen(ScopeLook::OnPaper(QColor(200, 40, 40)));
            painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, note);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_window.PictGraph_MouseMove(toPlot(event->position()), event->buttons() & Qt::LeftButton);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_window.PictGraph_MouseDown(toPlot(event->position()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_window.PictGraph_MouseUp();
    }

private:
    Scope8ca &m_window;
};

namespace
{
// The gauge BoxProgressGauge: a text over a proportional fill.
class ReadingGauge : public QWidget
{
public:
    ReadingGauge(const EightChannelReading &reading, QWidget *parent) : QWidget(parent), m_reading(reading)
    {
        setObjectName(QStringLiteral("BoxProgressGauge"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect box = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(rect(), palette().window());
        const ScopeGauge &gauge = m_reading.gauge();
        if (gauge.fill && gauge.percent > 0) {
            QRect filled = box.adjusted(1, 1, 0, 0);
            filled.setWidth(filled.width() * qBound(0, gauge.percent, 100) / 100);
            painter.fillRect(filled, QColor(86, 140, 222));
        }
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(box);
        if (!gauge.text.isEmpty()) {
            painter.setPen(gauge.fill && gauge.percent > 50 ? QColor(Qt::white) : palette().color(QPalette::WindowText));
            painter.drawText(rect(), Qt::AlignCenter, gauge.text);
        }
    }

private:
    const EightChannelReading &m_reading;
};

// The picture of ButtonAdvanced: a cursor line over a small trace.
QIcon CursorIcon(int size)
{
    const qreal ratio = Looks::PictureRatio();
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Looks::Pick(QColor(128, 0, 0), QColor(0xf0, 0x70, 0x70)), 1.5));
    QPainterPath trace(QPointF(1, size * 0.7));
    trace.cubicTo(QPointF(size * 0.3, size * 0.1), QPointF(size * 0.6, size * 0.9), QPointF(size - 1, size * 0.3));
    painter.drawPath(trace);
    painter.setPen(QPen(Looks::Pick(CursorColour, QColor(0x4c, 0xd0, 0x6a)), 2));
    painter.drawLine(QPointF(size * 0.55, 0), QPointF(size * 0.55, size));
    return QIcon(pixmap);
}
} // namespace

Scope8ca::Scope8ca(Shell &shell, const WindowRow &windowRow, const WindowRow &viewerRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact), m_viewerRow(viewerRow)
{
    setObjectName(QStringLiteral("Scope8ca"));
    setWindowTitle(QStringLiteral("Scope 8 channels"));
    setMouseTracking(true);

    AppState &state = m_shell.state();
    m_reading = new EightChannelReading(state, m_shell.link(), this);
    m_reading->setEventPump([] { QCoreApplication::processEvents(); });
    m_maxima.fill(1);

    buildControls();

    connect(m_reading, &EightChannelReading::gaugeChanged, this, &Scope8ca::showGauge);
    connect(m_reading, &EightChannelReading::captionChanged, this, [this] { m_read->setText(m_reading->caption()); });
    connect(m_reading, &EightChannelReading::timeLabelChanged, this,
            [this] { m_scaleTime->setText(m_reading->timeLabel()); });
    connect(m_reading, &EightChannelReading::readingChanged, this, &Scope8ca::readingChanged);
    connect(m_reading, &EightChannelReading::recordRead, this, [this] {
        m_record = m_reading->record();
        showRecord();
    });

    state.flags.EightChannelScopeOpen = true;
    EightChannelBitLink &link = BitLinkOf(state);
    link.channel = 0;
    link.word = 0;
}

Scope8ca::~Scope8ca()
{
    if (!m_closing)
        m_shell.state().flags.EightChannelScopeOpen = false;
}

QSize Scope8ca::designSizeTwips() const
{
    return {DesignWidthTwips, DesignHeightTwips};
}

void Scope8ca::buildControls()
{
    auto *graph = new EightChannelGraph(*this, this);
    m_graph = graph;
    m_graph->setFocusPolicy(Qt::ClickFocus);
    m_graph->installEventFilter(this);
    // The values leave through the graph's context menu: Ctrl+C as tab-separated rows,
    // or a CSV file.
    auto *copyValues = new QAction(QStringLiteral("Copy values"), m_graph);
    copyValues->setObjectName(QStringLiteral("ActionCopyValues"));
    copyValues->setShortcut(QKeySequence::Copy);
    copyValues->setShortcutContext(Qt::WidgetShortcut);
    connect(copyValues, &QAction::triggered, this, &Scope8ca::CopyValues);
    auto *exportCsv = new QAction(QStringLiteral("Export values as CSV..."), m_graph);
    exportCsv->setObjectName(QStringLiteral("ActionExportCsv"));
    connect(exportCsv, &QAction::triggered, this, &Scope8ca::ExportCsv);
    m_graph->addActions({copyValues, exportCsv});
    m_graph->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_cursor = new QWidget(m_graph);
    m_cursor->setObjectName(QStringLiteral("Cursor"));
    m_cursor->setAutoFillBackground(true);
    QPalette cursorPalette = m_cursor->palette();
    cursorPalette.setColor(QPalette::Window, CursorColour);
    m_cursor->setPalette(cursorPalette);
    m_cursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cursor->hide();

    m_zeroStrip = new QWidget(this);
    m_zeroStrip->setObjectName(QStringLiteral("PictZeros"));
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        m_zeroLabels[size_t(c)] = new QLabel(QStringLiteral("0"), m_zeroStrip);
        m_zeroLabels[size_t(c)]->setObjectName(QStringLiteral("LblZero_%1").arg(c));
        m_zeroLabels[size_t(c)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("chandesc"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        const int top = RowTop + c * RowPitch;
        auto *box = new QLabel(m_panel);
        box->setObjectName(QStringLiteral("Chan_col_%1").arg(c));
        box->setStyleSheet(BoxStyle(ColourOf(m_table[size_t(c)].colour)));
        setGeometryTwips(box, ColourLeft, top + (RowHeight - ColourSize) / 2, ColourSize, ColourSize);
        m_colourBoxes[size_t(c)] = box;
        auto *name = new QLabel(QStringLiteral("Unknown"), m_panel);
        name->setObjectName(QStringLiteral("Chanel_%1").arg(c));
        setGeometryTwips(name, NameLeft, top, NameWidth, RowHeight);
        m_names[size_t(c)] = name;
        auto *value = new QLabel(m_panel);
        value->setObjectName(QStringLiteral("ChanVal_%1").arg(c));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setToolTip(QStringLiteral("Double click: the bits of this word"));
        value->installEventFilter(this);
        value->hide();
        setGeometryTwips(value, ValueLeft, top, ValueWidth, RowHeight);
        m_values[size_t(c)] = value;
    }
    const int labelsTop = RowTop + EightChannelRecord::ChannelCount * RowPitch + 120;
    auto label = [&](const char *name, const QString &text, int row) {
        auto *l = new QLabel(text, m_panel);
        l->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(l, ColourLeft, labelsTop + row * RowPitch, PanelNarrowTwips - 2 * ColourLeft, RowHeight);
        return l;
    };
    m_firmware = label("LblFirmware", QStringLiteral("Firmware"), 0);
    m_driveType = label("LblDriveType", QStringLiteral("Drive type"), 1);
    m_scaleTime = label("LblScaleTime", QString(), 2);

    m_scalingBox = new QFrame(m_panel);
    m_scalingBox->setObjectName(QStringLiteral("FrameScaling"));
    auto *scalingLayout = new QVBoxLayout(m_scalingBox);
    scalingLayout->setContentsMargins(px(60), px(30), px(60), px(30));
    scalingLayout->setSpacing(0);
    auto *scalingTitle = new QLabel(QStringLiteral("Scaling"), m_scalingBox);
    QFont bold = scalingTitle->font();
    bold.setBold(true);
    scalingTitle->setFont(bold);
    scalingLayout->addWidget(scalingTitle);
    const QString captions[3] = {QStringLiteral("Normal"), QStringLiteral("Auto"), QStringLiteral("1 Case/Chan")};
    for (int mode = 0; mode < 3; ++mode) {
        auto *option = new QRadioButton(captions[mode], m_scalingBox);
        option->setObjectName(QStringLiteral("OptionScaling_%1").arg(mode));
        scalingLayout->addWidget(option);
        connect(option, &QRadioButton::clicked, this, [this, mode] { OptionScaling_Click(mode); });
        m_scalingOptions[size_t(mode)] = option;
    }
    m_scalingOptions[0]->setChecked(true);
    setGeometryTwips(m_scalingBox, ColourLeft, labelsTop + 3 * RowPitch + 60, PanelNarrowTwips - 2 * ColourLeft, 1080);

    m_advanced = new QPushButton(QStringLiteral("Cursor"), m_panel);
    m_advanced->setObjectName(QStringLiteral("ButtonAdvanced"));
    m_advanced->setCheckable(true);
    Looks::Follow(m_advanced, [this] { m_advanced->setIcon(CursorIcon(px(240))); });
    m_advanced->setToolTip(QStringLiteral("Cursor and values"));
    setGeometryTwips(m_advanced, ColourLeft, labelsTop + 3 * RowPitch + 1200, PanelNarrowTwips - 2 * ColourLeft,
                     ButtonHeight);
    connect(m_advanced, &QPushButton::toggled, this, &Scope8ca::ButtonAdvanced_Click);

    m_gauge = new ReadingGauge(*m_reading, this);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_read = button("ButtonRead", EightChannelReading::ReadCaption);
    m_recall = button("ButtonRecallTrace", QStringLiteral("&Recall Traces"));
    m_store = button("ButtonStoreTrace", QStringLiteral("Sto&re Traces"));
    m_print = button("ButtonPrint", QStringLiteral("&Print"));
    m_exit = button("ButtonExit", QStringLiteral("&Exit"));
    connect(m_read, &QPushButton::clicked, this, &Scope8ca::ButtonRead_Click);
    connect(m_recall, &QPushButton::clicked, this, &Scope8ca::ButtonRecallTrace_Click);
    connect(m_store, &QPushButton::clicked, this, &Scope8ca::ButtonStoreTrace_Click);
    connect(m_print, &QPushButton::clicked, this, &Scope8ca::ButtonPrint_Click);
    connect(m_exit, &QPushButton::clicked, this, &Scope8ca::ButtonExit_Click);

    // Hovering and dragging end when the pointer leaves the graph for the rest of the window.
    for (QWidget *w : {static_cast<QWidget *>(m_panel), m_zeroStrip, m_gauge})
        w->setMouseTracking(true);
    m_panel->installEventFilter(this);
    m_zeroStrip->installEventFilter(this);
}

int Scope8ca::innerWidthTwips() const
{
    return PixelsToTwips(width(), this);
}

int Scope8ca::innerHeightTwips() const
{
    return PixelsToTwips(height(), this);
}

int Scope8ca::frameExtraWidthTwips() const
{
    return PixelsToTwips(outerWindow()->width() - width(), this);
}

PlotSize Scope8ca::plot() const
{
    return PlotOfGraph(m_graphWidthTwips, m_graphHeightTwips);
}

QVector<QPointF> Scope8ca::tracePoints(int channel) const
{
    return TracePoints(m_record, m_table, m_maxima, m_scaling, channel, plot());
}

void Scope8ca::layoutControls()
{
    const int panelWidth = panelWidthTwips();
    const int innerWidth = innerWidthTwips();
    const int innerHeight = innerHeightTwips();
    const int graphWidth = innerWidth - GraphLeft - PanelGap - panelWidth - RightMargin;
    const int graphHeight =
        innerHeight - GraphTop - GaugeGap - GaugeHeight - ButtonGap - ButtonHeight - BottomMargin;
    const bool changed = graphWidth != m_graphWidthTwips || graphHeight != m_graphHeightTwips;
    m_graphWidthTwips = graphWidth;
    m_graphHeightTwips = graphHeight;

    // A tiny window keeps its controls where they fit; nothing gets a negative size.
    const int shownWidth = qMax(0, graphWidth);
    const int shownHeight = qMax(0, graphHeight);
    setGeometryTwips(m_graph, GraphLeft, GraphTop, shownWidth, shownHeight);
    setGeometryTwips(m_zeroStrip, StripLeft, GraphTop + int(PlotInset), StripWidth,
                     qMax(0, shownHeight - 2 * int(PlotInset)));
    const int panelLeft = GraphLeft + shownWidth + PanelGap;
    setGeometryTwips(m_panel, panelLeft, GraphTop, panelWidth,
                     qMax(0, innerHeight - GraphTop - ButtonGap - ButtonHeight - BottomMargin));
    const int gaugeTop = GraphTop + shownHeight + GaugeGap;
    setGeometryTwips(m_gauge, GraphLeft, gaugeTop, shownWidth, GaugeHeight);

    const int buttonsTop = gaugeTop + GaugeHeight + ButtonGap;
    const int span = qMax(0, innerWidth - GraphLeft - RightMargin);
    const int buttonWidth = qMax(0, (span - 4 * ButtonSpacing) / 5);
    QPushButton *const buttons[] = {m_read, m_recall, m_store, m_print, m_exit};
    for (int i = 0; i < 5; ++i)
        setGeometryTwips(buttons[i], GraphLeft + i * (buttonWidth + ButtonSpacing), buttonsTop, buttonWidth,
                         ButtonHeight);

    if (changed) {
        placeZeroLabels();
        placeCursor();
        m_graph->update();
    }
}

void Scope8ca::resizeEvent(QResizeEvent *event)
{
    ChildWindow::resizeEvent(event);
    QWidget *outer = outerWindow();
    if (!m_resizing && !outer->isMinimized() && !outer->isMaximized() && isVisible()) {
        // At least the design size, unless minimised.
        const int minWidth = TwipsToPixels(DesignWidthTwips, outer);
        const int minHeight = TwipsToPixels(DesignHeightTwips, outer);
        if (outer->width() < minWidth || outer->height() < minHeight) {
            m_resizing = true;
            outer->resize(qMax(outer->width(), minWidth), qMax(outer->height(), minHeight));
            m_resizing = false;
        }
    }
    layoutControls();
}

void Scope8ca::placeZeroLabels()
{
    const double stripHeight = qMax(0.0, double(m_graphHeightTwips) - 2 * PlotInset);
    const QVector<double> centres = ZeroLabelCentres(m_scaling, stripHeight);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        QLabel *label = m_zeroLabels[size_t(c)];
        if (c >= centres.size() || stripHeight <= 0) {
            label->hide();
            continue;
        }
        setGeometryTwips(label, 0, int(centres[c]) - RowHeight / 2, StripWidth - 30, RowHeight);
        label->show();
    }
}

void Scope8ca::placeCursor()
{
    const PlotSize p = plot();
    if (!m_dragging)
        m_cursorX = CursorX(m_cursorIndex, p);
    auto *graph = static_cast<EightChannelGraph *>(m_graph);
    const QPointF top = graph->toPixels({m_cursorX, 0});
    const QPointF bottom = graph->toPixels({m_cursorX, qMax(0.0, p.height)});
    m_cursor->setGeometry(int(std::lround(top.x())) - 1, int(top.y()), 2, qMax(0, int(bottom.y() - top.y())));
    m_cursor->setVisible(m_cursorShown && p.drawable());
}

void Scope8ca::showGauge()
{
    m_gauge->update();
}

void Scope8ca::readingChanged(bool reading)
{
    // A reading owns the record until it ends: no store, recall or picture meanwhile.
    m_store->setEnabled(!reading);
    m_recall->setEnabled(!reading);
    m_print->setEnabled(!reading);
    if (!reading && m_cursorShown)
        updateValues();
}

void Scope8ca::applyChannelTable()
{
    AppState &state = m_shell.state();
    m_table = ApplyOptions(m_table, m_record.options);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        m_colourBoxes[size_t(c)]->setStyleSheet(BoxStyle(ColourOf(m_table[size_t(c)].colour)));
        m_names[size_t(c)]->setText(state.catalogue.name(m_table[size_t(c)].parameter));
    }
    m_firmware->setText(FirmwareLabel(m_record.firmware));
    m_driveType->setText(DriveTypeLabel(m_record.driveType));
    m_scaleTime->setText(FullTimeLabel(m_record.timeScaleCode));
}

QString Scope8ca::channelsNote() const
{
    if (!m_recordShown || m_record.options == RecorderOptions)
        return {};
    return QStringLiteral("Channels unknown: the drive recorded with options 46 = %1, not %2 (the eight-channel set).")
        .arg(m_record.options)
        .arg(RecorderOptions);
}

void Scope8ca::showRecord()
{
    m_recordShown = true;
    m_maxima = ChannelMaxima(m_record);
    applyChannelTable();
    m_graph->update();
    if (m_cursorShown)
        updateValues();
}

void Scope8ca::updateValues()
{
    AppState &state = m_shell.state();
    const int current = NominalCurrentOf(m_record.driveType);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c)
        m_values[size_t(c)]->setText(
            ChannelValueText(state.catalogue, m_table[size_t(c)].parameter, current, m_record.word(c, m_cursorIndex)));
    EightChannelBitLink &link = BitLinkOf(state);
    if (link.linked) {
        const int c = qBound(0, link.channel, EightChannelRecord::ChannelCount - 1);
        link.word = quint16(m_record.word(c, m_cursorIndex));
        OpenBitEditorRecorded(m_shell, m_table[size_t(c)].parameter, link.word);
    }
}

void Scope8ca::ButtonRead_Click()
{
    // A new record arrives through recordRead; a stop or a failure keeps the one shown.
    m_reading->ButtonRead_Click();
}

void Scope8ca::ButtonStoreTrace_Click()
{
    RecordFile::StoreTraces(m_shell.state().settings, m_shell.person(), m_record, m_table,
                            m_shell.state().catalogue);
}

ScopeExport::Table Scope8ca::valuesTable() const
{
    return ScopeExport::EightChannelTable(m_record, m_table, m_shell.state().catalogue);
}

void Scope8ca::CopyValues()
{
    QGuiApplication::clipboard()->setText(ScopeExport::TabText(valuesTable()));
}

void Scope8ca::ExportCsv()
{
    // A reading owns the record until it ends, as for "Sto&re Traces".
    if (!m_store->isEnabled())
        return;
    RecordFile::ExportCsv(m_shell.state().settings, m_shell.person(), m_record, m_table, m_shell.state().catalogue);
}

void Scope8ca::ButtonRecallTrace_Click()
{
    if (RecordFile::RecallTraces(m_shell.state().settings, m_shell.person(), m_record)
        == RecordFile::RecallOutcome::Recalled)
        showRecord();
}

void Scope8ca::ButtonPrint_Click()
{
    const QSize inner(innerWidthTwips(), innerHeightTwips());
    const QPixmap picture = CopyScreenToClipboard(outerWindow());
    if (m_viewer)
        m_viewer->closeWindow();
    m_viewer = Viewer::Open(m_shell, m_viewerRow, this, picture, inner);
}

void Scope8ca::ButtonExit_Click()
{
    closeWindow();
}

void Scope8ca::ButtonAdvanced_Click(bool pressed)
{
    if (m_advanced->isChecked() != pressed) {
        m_advanced->setChecked(pressed); // comes back here through toggled
        return;
    }
    if (pressed == m_cursorShown)
        return;
    QWidget *outer = outerWindow();
    const bool maximised = isOuterMaximised();
    if (pressed) {
        m_cursorShown = true;
        for (QLabel *value : m_values)
            value->show();
        updateValues();
        if (!maximised) {
            const int left = PixelsToTwips(outer->x(), this);
            const int mainWidth = m_shell.mainWidthTwips();
            int width = PixelsToTwips(outer->width(), this) + PanelWideTwips - PanelNarrowTwips;
            if (mainWidth > 0 && left + width > mainWidth) {
                width = mainWidth - left - MainEdgeAllowance;
                if (width == mainWidth)
                    width -= 10;
            }
            resizeOuterTwips(width, PixelsToTwips(outer->height(), this));
        }
    } else {
        if (BitLinkOf(m_shell.state()).linked)
            m_shell.closeWindow(WindowKind::BitEditor);
        m_cursorShown = false;
        m_dragging = false;
        for (QLabel *value : m_values)
            value->hide();
        if (!maximised)
            resizeOuterTwips(m_graphWidthTwips + PanelNarrowTwips + GraphLeft + PanelGap + RightMargin
                                 + frameExtraWidthTwips(),
                             PixelsToTwips(outer->height(), this));
    }
    layoutControls();
    placeCursor();
}

void Scope8ca::OptionScaling_Click(int mode)
{
    m_scaling = Scaling(qBound(0, mode, 2));
    if (!m_scalingOptions[size_t(mode)]->isChecked())
        m_scalingOptions[size_t(mode)]->setChecked(true);
    placeZeroLabels();
    m_graph->update();
}

void Scope8ca::ChanVal_DblClick(int channel)
{
    if (channel < 0 || channel >= EightChannelRecord::ChannelCount)
        return;
    EightChannelBitLink &link = BitLinkOf(m_shell.state());
    link.channel = channel;
    link.word = quint16(m_record.word(channel, m_cursorIndex));
    link.linked = true;
    OpenBitEditorRecorded(m_shell, m_table[size_t(channel)].parameter, link.word);
}

void Scope8ca::PictGraph_MouseMove(QPointF plotPoint, bool leftDown)
{
    if (!m_cursorShown)
        return;
    const PlotSize p = plot();
    if (m_dragging && leftDown && p.drawable()) {
        m_cursorX = ClampCursorX(plotPoint.x(), p);
        // The index follows while the pointer is inside the plot; past its ends the
        // line stops at the limit and the index keeps the last value reached.
        if (plotPoint.x() >= 0 && plotPoint.x() <= 79.0 / 80.0 * p.width) {
            const int index = CursorIndexAt(m_cursorX, p);
            if (index != m_cursorIndex) {
                m_cursorIndex = index;
                updateValues();
            }
        }
        placeCursor();
        return;
    }
    m_dragging = false;
    m_hovering = p.drawable() && std::abs(plotPoint.x() - m_cursorX) <= CatchTwips;
    m_graph->setCursor(m_hovering ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void Scope8ca::PictGraph_MouseDown(QPointF plotPoint)
{
    if (!m_cursorShown || !plot().drawable())
        return;
    if (std::abs(plotPoint.x() - m_cursorX) <= CatchTwips)
        m_dragging = true;
}

void Scope8ca::PictGraph_MouseUp()
{
    m_dragging = false;
}

bool Scope8ca::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_graph && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        CopyValues();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
            if (watched == m_values[size_t(c)]) {
                ChanVal_DblClick(c);
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseMove && (watched == m_panel || watched == m_zeroStrip)) {
        m_dragging = false;
        m_hovering = false;
        m_graph->unsetCursor();
    }
    return ChildWindow::eventFilter(watched, event);
}

void Scope8ca::Form_Unload()
{
    m_closing = true;
    m_reading->Unload();
    AppState &state = m_shell.state();
    state.flags.EightChannelScopeOpen = false;
    if (BitLinkOf(state).linked)
        m_shell.closeWindow(WindowKind::BitEditor);
}
