/*
 * Shows a print dialog for the scope picture, draws that picture through a QPainter-backed canvas,
 * and sends it to the printer or to a metafile, CSV, PNG or SVG file. RunScopePrint reuses the
 * dialog under the scope window, or creates one there, and then calls runDialog. runDialog shows
 * the dialog without making it modal and runs a local event loop until the dialog is hidden or
 * destroyed. The outcome is held in the title field's "Tag" property: ButtonPrint_Click stores the
 * title and a snapshot of every control in m_choices, while any cancel path stores Cancelled. Only
 * after that does RunScopePrint fetch the picture and pass it to the printer or to the exporter
 * chosen by target.
 */
#include "scope/ui/PRINTSCO.h"

#include "app/AppState.h"
#include "core/FileReplace.h"
#include "core/PersonService.h"
#include "kit/ui/ParameterListPainter.h"
#include "kit/ui/Shell.h"
#include "kit/ui/Twips.h"
#include "scope/ScopeExport.h"
#include "scope/TraceFile.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace
{
constexpr double TwipsPerInch = 1440.0;
// One point is 20 twips, so a pen of width 2 becomes 20 twips, a full point.
constexpr int TwipsPerPenWidth = 10; // a pen of width 1 is half a point on paper

// Pairs of description and pattern, separated by bars, which the person service's save dialog
// reads.
const QString MetafileFilter = QStringLiteral("Metafile(*.WMF)|*.WMF|All files(*.*)|*.*");

// Layout of the dialog, in 1/1440 inch.
constexpr int FormWidth = 5160;
constexpr int FormHeight = 4500;
constexpr int LabelLeft = 180;
constexpr int FieldLeft = 1080;
constexpr int RowHeight = 330;
constexpr int ButtonTop = 3900;
constexpr int ButtonHeight = 420;
// The data and picture files share the target row's box below it.
constexpr int TargetTop = 690;
// Worked positions: TargetTop 690 gives FileTargetTop 1020, ModeTop 1410 and ChecksTop 1920, so
// the fourth check row ends at 3240, above ButtonTop 3900.
constexpr int FileTargetTop = TargetTop + RowHeight;
constexpr int ModeTop = FileTargetTop + 390;
constexpr int ChecksTop = ModeTop + 510;

// Resolution of the exported PNG picture.
constexpr double PngDotsPerInch = 150;
constexpr double PictureUnitsPerInch = 1280;

QColor Colour(quint32 rgb)
{
    // Unpacks 0xRRGGBB and ignores the top byte: 0x00FF8000 gives (255, 128, 0).
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}
} // namespace

// --- Dialog ------------------------------------------------------------------

PRINTSCO::PRINTSCO(Shell &shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("PRINTSCO"));
    setWindowTitle(QStringLiteral("Print scope"));
    // Every control is built here, once, so the dialog's choices carry over each time
    // RunScopePrint reuses it.
    Form_Load();
}

void PRINTSCO::Form_Load()
{
    // Positions are written in twips and turned into pixels for this widget's screen.
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    auto label = [&](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setGeometry(px(LabelLeft), px(top), px(FieldLeft - LabelLeft), px(RowHeight));
        return l;
    };

    label(QStringLiteral("Title :"), 180);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("TxtPrintTitle"));
    // The field is 30 twips taller than a row and starts 30 higher than its label, so the two stay
    // vertically centred.
    m_title->setGeometry(px(FieldLeft), px(150), px(FormWidth - FieldLeft - 180), px(RowHeight + 30));
    // Until Print stores the title here, titleTag reports a cancel.
    m_title->setProperty("Tag", Cancelled);

    // Each pair of options in its own box, so the two choices stay independent.
    auto optionPair = [&](const QString &caption, int top, const QString &name1, const QString &text1,
                          const QString &name2, const QString &text2, QRadioButton *&first, QRadioButton *&second) {
        label(caption, top);
        // Each radio button is auto-exclusive only among its siblings, so the Black and Color pair
        // excludes only each other.
        auto *box = new QWidget(this);
        box->setGeometry(px(FieldLeft), px(top), px(FormWidth - FieldLeft - 180), px(RowHeight));
        first = new QRadioButton(text1, box);
        first->setObjectName(name1);
        first->setGeometry(0, 0, px(1700), px(RowHeight));
        second = new QRadioButton(text2, box);
        second->setObjectName(name2);
        second->setGeometry(px(1800), 0, px(1900), px(RowHeight));
    };
    optionPair(QStringLiteral("Target :"), TargetTop, QStringLiteral("OptPrintOnPrinter"), QStringLiteral("Printer"),
               QStringLiteral("OptPrintOnWmf"), QStringLiteral("WMF File"), m_onPrinter, m_onWmf);
    optionPair(QStringLiteral("Mode :"), ModeTop, QStringLiteral("OptPrintBlack"), QStringLiteral("Black"),
               QStringLiteral("OptPrintColor"), QStringLiteral("Color"), m_black, m_colour);
    // The data and picture files beside the metafile, one more row of the same target.
    auto *files = new QWidget(this);
    files->setGeometry(px(FieldLeft), px(FileTargetTop), px(FormWidth - FieldLeft - 180), px(RowHeight));
    auto fileTarget = [&](const QString &name, const QString &text, int index) {
        auto *option = new QRadioButton(text, files);
        option->setObjectName(name);
        // Lefts are 0, 1300 and 2600 twips; a width of 1250 leaves 50 twips between the options.
        option->setGeometry(px(index * 1300), 0, px(1250), px(RowHeight));
        return option;
    };
    m_onCsv = fileTarget(QStringLiteral("OptPrintOnCsv"), QStringLiteral("CSV File"), 0);
    m_onPng = fileTarget(QStringLiteral("OptPrintOnPng"), QStringLiteral("PNG File"), 1);
    m_onSvg = fileTarget(QStringLiteral("OptPrintOnSvg"), QStringLiteral("SVG File"), 2);
    // The two rows are one choice.
    auto *targets = new QButtonGroup(this);
    // A QButtonGroup is exclusive by default, which joins the five buttons in two parent boxes
    // into one choice.
    for (QRadioButton *option : {m_onPrinter, m_onWmf, m_onCsv, m_onPng, m_onSvg})
        targets->addButton(option);
    m_onPrinter->setChecked(true);
    m_colour->setChecked(true);

    auto check = [&](const QString &name, const QString &text, int column, int row) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        // Column 0 starts at 180 twips and column 1 at 2680; rows step down by RowHeight from
        // ChecksTop.
        box->setGeometry(px(LabelLeft + column * 2500), px(ChecksTop + row * RowHeight), px(2450), px(RowHeight));
        // Every item starts checked; because the dialog is reused, later changes are kept between
        // showings.
        box->setChecked(true);
        return box;
    };
    m_driveType = check(QStringLiteral("ChkPrintDriveType"), QStringLiteral("Drive type"), 0, 0);
    m_driveSn = check(QStringLiteral("ChkPrintDriveSn"), QStringLiteral("Drive S/N"), 0, 1);
    m_driveFirmware = check(QStringLiteral("ChkPrintDriveFirmware"), QStringLiteral("Drive firmware version"), 0, 2);
    m_driveAxis = check(QStringLiteral("ChkPrintDriveAxis"), QStringLiteral("Drive axis number"), 0, 3);
    m_date = check(QStringLiteral("ChkPrintDateInfo"), QStringLiteral("Date of measure"), 1, 0);
    m_time = check(QStringLiteral("ChkPrintTimeInfo"), QStringLiteral("Time of measure"), 1, 1);
    m_trigger = check(QStringLiteral("ChkPrintTrigger"), QStringLiteral("Trigger configuration"), 1, 3);

    auto button = [&](const QString &name, const QString &text, int index) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // (5160 − 720) / 3 = 1480, which puts the lefts at 180, 1840 and 3500 and the last right
        // edge at 4980, the same 180 margin as on the left.
        const int width = (FormWidth - 4 * 180) / 3;
        b->setGeometry(px(180 + index * (width + 180)), px(ButtonTop), px(width), px(ButtonHeight));
        return b;
    };
    QPushButton *print = button(QStringLiteral("ButtonPrint"), QStringLiteral("&Print"), 0);
    QPushButton *cancel = button(QStringLiteral("ButtonCancel"), QStringLiteral("&Cancel"), 1);
    QPushButton *setup = button(QStringLiteral("ButtonPrinterSetup"), QStringLiteral("Printer &Setup.."), 2);
    // Enter presses Print.
    print->setDefault(true);
    connect(print, &QPushButton::clicked, this, &PRINTSCO::ButtonPrint_Click);
    connect(cancel, &QPushButton::clicked, this, &PRINTSCO::ButtonCancel_Click);
    connect(setup, &QPushButton::clicked, this, &PRINTSCO::ButtonPrinterSetup_Click);

    setFixedSize(px(FormWidth), px(FormHeight));
}

QString PRINTSCO::titleTag() const
{
    return m_title->property("Tag").toString();
}

void PRINTSCO::Form_Activate()
{
    // Once per showing: a late activation must not undo a choice already made.
    if (m_activated || !isVisible())
        return;
    m_activated = true;
    m_title->setProperty("Tag", Cancelled);
    // The last check box is labelled by whether the analysis panel is shown, and its meaning
    // changes with that label.
    m_trigger->setText(m_analysisShown ? QStringLiteral("Advanced Values") : QStringLiteral("Trigger configuration"));
}

void PRINTSCO::Form_Deactivate()
{
    // The printer set-up dialog takes the activation without ending this one.
    if (m_inPrinterSetup || !m_activated || !isVisible())
        return;
    // Any move of activation to another window counts as a cancel.
    ButtonCancel_Click();
}

void PRINTSCO::ButtonPrint_Click()
{
    m_choices.title = m_title->text();
    // RunScopePrint tests this flag before target, so the metafile export path is taken whenever
    // it is set.
    m_choices.toMetafile = m_onWmf->isChecked();
    // Tested in order; when none of the file options is checked, the choice falls back to Printer.
    m_choices.target = m_onWmf->isChecked()   ? PrintTarget::Metafile
                       : m_onCsv->isChecked() ? PrintTarget::Csv
                       : m_onPng->isChecked() ? PrintTarget::Png
                       : m_onSvg->isChecked() ? PrintTarget::Svg
                                              : PrintTarget::Printer;
    m_choices.black = m_black->isChecked();
    m_choices.driveType = m_driveType->isChecked();
    m_choices.driveSerial = m_driveSn->isChecked();
    m_choices.driveFirmware = m_driveFirmware->isChecked();
    m_choices.driveAxis = m_driveAxis->isChecked();
    m_choices.date = m_date->isChecked();
    m_choices.time = m_time->isChecked();
    m_choices.trigger = m_trigger->isChecked();
    // The tag now holds the title, so runDialog treats the dialog as accepted.
    m_title->setProperty("Tag", m_choices.title);
    // Hiding takes the activation away before the dialog counts as hidden: that
    // deactivation is this choice, not a cancel.
    m_activated = false;
    hide();
}

void PRINTSCO::ButtonCancel_Click()
{
    m_title->setProperty("Tag", Cancelled);
    hide();
}

void PRINTSCO::ButtonPrinterSetup_Click()
{
    // The flag stays set for the whole printerSetup call, so the deactivation it causes does not
    // cancel through Form_Deactivate.
    m_inPrinterSetup = true;
    m_shell.person().printerSetup(m_shell.printer());
    m_inPrinterSetup = false;
    // Takes focus back once the set-up dialog returns.
    activateWindow();
}

bool PRINTSCO::event(QEvent *event)
{
    // Window activation events are turned into the Form_ handlers, and every event then goes on to
    // QDialog.
    switch (event->type()) {
    case QEvent::WindowActivate:
        Form_Activate();
        break;
    case QEvent::WindowDeactivate:
        Form_Deactivate();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void PRINTSCO::closeEvent(QCloseEvent *event)
{
    // Closing from the system menu only hides the dialog.
    event->ignore();
    // Ignoring the event keeps the widget alive so it can be reused; the result is a cancel.
    ButtonCancel_Click();
}

void PRINTSCO::reject()
{
    // Escape goes to the same path: the dialog is hidden instead of QDialog finishing it.
    ButtonCancel_Click();
}

void PRINTSCO::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Clearing the flag lets the next showing run Form_Activate again.
    m_activated = false;
    // Ends the event loop that runDialog is waiting in.
    emit hidden();
}

void PRINTSCO::placeOverMainWindow()
{
    QWidget *main = m_shell.workspace() ? m_shell.workspace()->window() : nullptr;
    // Nothing to place against when there is no main window, or when the dialog is itself that
    // window.
    if (!main || main == window())
        return;
    const QRect frame = main->frameGeometry();
    // Places the dialog a quarter of the spare height down, plus 1200 twips: a frame 800 high and
    // a dialog 300 high give frame.top + 125 + 80 at 96 dpi.
    const int top = (frame.height() - height()) / 4 + frame.top() + TwipsToPixels(1200, this);
    // Centred horizontally on the main window's frame.
    const int left = frame.left() + (frame.width() - width()) / 2;
    move(left, top);
}

std::optional<PrintChoices> PRINTSCO::runDialog(bool analysisShown, const std::function<bool()> &closeRequested)
{
    m_analysisShown = analysisShown;
    // As the first activation does, in case the window system never activates it.
    m_title->setProperty("Tag", Cancelled);
    m_trigger->setText(analysisShown ? QStringLiteral("Advanced Values") : QStringLiteral("Trigger configuration"));
    placeOverMainWindow();

    // Tells whether the dialog was deleted while the loop ran.
    QPointer<PRINTSCO> self(this);
    QEventLoop loop;
    connect(this, &PRINTSCO::hidden, &loop, &QEventLoop::quit);
    // Without this, destroying the dialog would leave the loop running forever.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // If showing failed, the loop is skipped and the tag still reads Cancelled.
    if (isVisible())
        loop.exec();

    if (!self)
        return std::nullopt;
    // The caller wants to close while the dialog is open: the dialog is scheduled for deletion and
    // nothing is returned.
    if (closeRequested && closeRequested()) {
        deleteLater();
        return std::nullopt;
    }
    const QString tag = titleTag();
    if (tag == Cancelled)
        return std::nullopt;
    return m_choices;
}

// --- Printer canvas -------------------------------------------------------------

PainterCanvas::PainterCanvas(QPainter &painter) : PainterCanvas(painter, NoDeviceScale{})
{
    const QPaintDevice *device = painter.device();
    // After this, every coordinate the canvas draws is in twips of the page.
    m_painter.scale(device->logicalDpiX() / TwipsPerInch, device->logicalDpiY() / TwipsPerInch);
}

// This form leaves the transform to the caller; RenderScopePicture sets its own.
PainterCanvas::PainterCanvas(QPainter &painter, NoDeviceScale) : m_painter(painter)
{
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    // Without a brush, rectangles and polylines are drawn as outlines; filledRectangle alone
    // fills.
    m_painter.setBrush(Qt::NoBrush);
}

void PainterCanvas::setPen(const Pen &pen)
{
    // Indexed by the integer value of LineStyle, so this order follows the enum's order.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    QPen qpen(Colour(pen.rgb));
    qpen.setWidthF(pen.width * TwipsPerPenWidth);
    qpen.setStyle(styles[int(pen.style)]);
    // Round caps only on solid lines; flat caps keep dash lengths as drawn.
    qpen.setCapStyle(pen.style == LineStyle::Solid ? Qt::RoundCap : Qt::FlatCap);
    qpen.setJoinStyle(Qt::RoundJoin);
    m_painter.setPen(qpen);
}

void PainterCanvas::setFont(const Font &font)
{
    QFont qfont(QStringLiteral("Arial"));
    qfont.setStyleHint(QFont::SansSerif);
    // The painter's scale sets the physical size, so the height is given in layout units, not
    // points.
    qfont.setPixelSize(font.height); // layout units: the painter scales them to the page
    qfont.setBold(font.bold);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    m_painter.setFont(qfont);
}

void PainterCanvas::line(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PainterCanvas::polyline(const QVector<QPoint> &points)
{
    m_painter.drawPolyline(points.constData(), int(points.size()));
}

void PainterCanvas::filledRectangle(int left, int top, int right, int bottom)
{
    // save and restore keep the white brush from carrying over into later drawing.
    m_painter.save();
    m_painter.setBrush(Qt::white);
    m_painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    m_painter.restore();
}

void PainterCanvas::text(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    // Positions name the top of the text; the painter draws on the baseline. Text is
    // black whatever the lines' pen.
    const QFontMetricsF metrics(m_painter.font());
    const QPen linePen = m_painter.pen();
    m_painter.setPen(Qt::black);
    // Moves from the top to the baseline: y 1000 with an ascent of 150 draws at 1150.
    m_painter.drawText(QPointF(x, y + metrics.ascent()), text);
    m_painter.setPen(linePen);
}

int PainterCanvas::textWidth(const QString &text)
{
    // Rounds to the nearest whole unit.
    return int(QFontMetricsF(m_painter.font()).horizontalAdvance(text) + 0.5);
}

// --- Commands ----------------------------------------------------------------------

bool PrintScopePage(QPrinter &printer, PersonService &person, const ScopePicture &picture, const PrintChoices &choices)
{
    printer.setDocName(QStringLiteral("Scope"));
    QPainter painter;
    // When printing cannot begin, the user sees the printer fault text and nothing is drawn.
    if (!ParameterListPainter::BeginPrinting(painter, printer)) {
        person.showMessage(ParameterListPainter::PrinterFaultText(printer), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
        return false;
    }
    PainterCanvas canvas(painter);
    DrawScopePrinterPage(canvas, picture, choices);
    // Success depends on ending the print job.
    return painter.end();
}

bool ExportScopePicture(AppSettings &settings, PersonService &person, const ScopePicture &picture,
                        const PrintChoices &choices, const std::function<void(bool)> &showWaitPanel)
{
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Export to Metafile");
    request.filter = MetafileFilter;
    request.defaultExtension = QStringLiteral("WMF");
    request.initialFolder = settings.PictureFolder;
    request.initialName = settings.PictureFileTitle;
    request.overwritePrompt = true;
    const QString chosen = person.saveFileName(request);
    // A choice that is not accepted ends the export with false before anything is written.
    if (!TraceFile::AcceptChosenFile(chosen, settings.PictureFolder, settings.PictureFileTitle))
        return false;

    // The wait panel covers only the writing, not the file dialog.
    if (showWaitPanel)
        showWaitPanel(true);
    const bool written = ExportScopeMetafile(QDir::fromNativeSeparators(chosen), picture, choices);
    if (showWaitPanel)
        showWaitPanel(false);
    return written;
}

QImage RenderScopePicture(const ScopePicture &picture, const PrintChoices &choices, double dotsPerInch)
{
    const PlaceableBounds bounds = ScopePictureBounds(choices, picture.analysisShown);
    const double scale = dotsPerInch / PictureUnitsPerInch;
    // Worked size: bounds 12800 × 9600 at 150 dpi give 1500 × 1125 pixels.
    const QSize size(int(std::lround((bounds.right - bounds.left) * scale)),
                     int(std::lround((bounds.bottom - bounds.top) * scale)));
    QImage image(size, QImage::Format_RGB32);
    // 150 dpi / 0.0254 ≈ 5906 dots per metre, so the saved PNG carries its resolution.
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // The image memory starts uninitialised, so it is filled with white before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // Applied after the scale, so a point p lands at (p − bounds.left) × scale and the bounds'
    // top-left corner ends up at the origin.
    painter.translate(-bounds.left, -bounds.top);
    PainterCanvas canvas(painter, PainterCanvas::NoDeviceScale{});
    // The same picture drawing the metafile uses, with the Screen set of texts.
    DrawScopeMetafilePicture(canvas, picture, choices, PictureTexts::Screen);
    painter.end();
    return image;
}

bool ExportScopeFile(AppSettings &settings, PersonService &person, const ScopePicture &picture,
                     const PrintChoices &choices, const std::function<void(bool)> &showWaitPanel)
{
    PersonService::FileDialogRequest request;
    switch (choices.target) {
    case PrintTarget::Csv:
        request = ScopeExport::CsvDialog(settings.PictureFolder, settings.PictureFileTitle);
        break;
    case PrintTarget::Png:
        request = ScopeExport::PngDialog(settings.PictureFolder, settings.PictureFileTitle);
        break;
    case PrintTarget::Svg:
        request = ScopeExport::SvgDialog(settings.PictureFolder, settings.PictureFileTitle);
        break;
    // These targets have their own paths, so no file dialog is shown for them.
    case PrintTarget::Printer:
    case PrintTarget::Metafile:
        return false;
    }
    const QString chosen = person.saveFileName(request);
    if (!TraceFile::AcceptChosenFile(chosen, settings.PictureFolder, settings.PictureFileTitle))
        return false;
    const QString path = QDir::fromNativeSeparators(chosen);

    if (showWaitPanel)
        showWaitPanel(true);
    bool written = false;
    switch (choices.target) {
    case PrintTarget::Csv:
        written = ScopeExport::WriteCsv(path, ScopeExport::TwoChannelTable(picture));
        break;
    case PrintTarget::Png: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is first encoded in memory; && makes sure the file is only replaced when
        // encoding has succeeded.
        written = RenderScopePicture(picture, choices, PngDotsPerInch).save(&buffer, "PNG")
                  && ReplaceFileContent(path, bytes);
        break;
    }
    case PrintTarget::Svg:
        written = ScopeExport::WritePictureSvg(path, picture, choices);
        break;
    case PrintTarget::Printer:
    case PrintTarget::Metafile:
        break;
    }
    if (showWaitPanel)
        showWaitPanel(false);
    return written;
}

void RunScopePrint(Shell &shell, QWidget *scopeWindow, const ScopePrintSource &source)
{
    // A direct child dialog that already exists is reused along with its last choices; a new one
    // is parented to the scope window.
    auto *dialog = scopeWindow ? scopeWindow->findChild<PRINTSCO *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!dialog)
        dialog = new PRINTSCO(shell, scopeWindow);
    // An empty callback counts as the analysis panel being hidden.
    const bool analysis = source.analysisShown && source.analysisShown();
    const std::optional<PrintChoices> choices = dialog->runDialog(analysis, source.closeRequested);
    if (!choices)
        return;

    // The picture is taken only after the dialog closes, so it shows the scope as it is at that
    // moment.
    const ScopePicture picture = source.picture();
    if (choices->toMetafile) {
        ExportScopePicture(shell.state().settings, shell.person(), picture, *choices, source.showWaitPanel);
        return;
    }
    if (choices->target != PrintTarget::Printer) {
        ExportScopeFile(shell.state().settings, shell.person(), picture, *choices, source.showWaitPanel);
        return;
    }
    // Printing is wrapped in the wait panel, as the exports are.
    if (source.showWaitPanel)
        source.showWaitPanel(true);
    PrintScopePage(shell.printer(), shell.person(), picture, *choices);
    if (source.showWaitPanel)
        source.showWaitPanel(false);
}
