/*
 * Edits a text file in a plain text box, and can instead show a report that the caller fills in.
 * Open reads the file's bytes through Profile::ReadFileBytes and converts them with EditorText;
 * Save and Save As write the box's text back through FileReplacer; Print lays the lines out in
 * pages with EditorText. Each edit sets m_modified by comparing the whole text with m_loadedText.
 * Close, Open and a frame close all ask through askToSave. m_closeAnswered stops the question
 * coming twice when ButtonClose_Click leads to Form_QueryUnload. FeedbackInfoMode skips the
 * opening dialog, offers the report filter on Save As, and is cleared when the window unloads.
 */
#include "files/ui/EDITFILE.h"
#include "core/Profile.h"

#include "app/AppState.h"
#include "core/FileReplace.h"
#include "files/EditorText.h"
#include "files/ParameterFileChoice.h"
#include "kit/ui/ButtonRow.h"
#include "kit/ui/ParameterListPainter.h"
#include "kit/ui/Shell.h"
#include "kit/ui/Twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>

namespace
{
// Form in 1/1440 inch.
constexpr int WidthTwips = 9600;
constexpr int HeightTwips = 7200;
constexpr int ButtonLeft = 100;
constexpr int ButtonTop = 100;
constexpr int ButtonWidth = 1300;
constexpr int ButtonHeight = 375;
constexpr int ButtonPitch = 1400;
constexpr int BoxLeft = 100;
constexpr int BoxTop = 580;
// The box takes the window's width less these, once the window is big enough.
constexpr int BoxWidthLess = 200;
constexpr int BoxHeightLess = 680;
// The box follows a resize only while both sides of the window exceed this many twips; smaller
// windows leave it at its last size.
constexpr int SmallestResized = 1000;
// The "Printing..." panel is centred on the form at this size.
constexpr int PanelWidth = 3000;
constexpr int PanelHeight = 900;

const QString WarningTitle = QStringLiteral("Warning");

const char *const Style = R"(
QWidget#EDITFILE { background: rgb(38, 78, 136); }
QPushButton { min-height: 0; }
QPlainTextEdit#TxtFileContents { background: white; color: black; border: 1px solid rgb(20, 44, 80); }
QLabel#BoxPrinting { background: rgb(255, 255, 225); color: rgb(20, 44, 80); border: 2px solid rgb(20, 44, 80); border-radius: 6px; }
)";

// Columns are counted in characters on paper: tabs become blanks up to the next
// multiple of eight.
QString ExpandTabs(const QString &line)
{
    // Lines without a tab come back unchanged, with no copy built.
    if (!line.contains(u'\t'))
        return line;
    QString out;
    for (const QChar c : line) {
        // The blank count uses the length already built, so earlier expansions count: "ab\tc" has
        // 2 characters before the tab, gets 6 blanks, and puts "c" at column 8.
        if (c == u'\t')
            out += QString(8 - out.size() % 8, u' ');
        else
            out += c;
    }
    return out;
}
} // namespace

EDITFILE::EDITFILE(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("EDITFILE"));
    setWindowTitle(ParameterFileChoice::EditTitle);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(Style));
    // The fixed size matches sizeHint, which reports the same twips.
    setFixedSize(px(WidthTwips), px(HeightTwips));

    const RowButton<EDITFILE> buttons[] = {
        {"ButtonOpen", "&Open", &EDITFILE::m_open, &EDITFILE::ButtonOpen_Click},
        {"ButtonSave", "&Save", &EDITFILE::m_save, &EDITFILE::ButtonSave_Click},
        {"ButtonSaveAs", "Save &As", &EDITFILE::m_saveAs, &EDITFILE::ButtonSaveAs_Click},
        {"ButtonPrint", "&Print", &EDITFILE::m_print, &EDITFILE::ButtonPrint_Click},
        {"ButtonClose", "&Close", &EDITFILE::m_close, &EDITFILE::ButtonClose_Click},
    };
    // Buttons start 100 twips apart from the edge and step 1400 twips: Open at 100, Save at 1500,
    // Save As at 2900, Print at 4300, Close at 5700, each 1300 wide.
    MakeButtonRow(this, buttons, ButtonLeft, ButtonTop, ButtonWidth, ButtonHeight, ButtonPitch);

    m_box = new QPlainTextEdit(this);
    m_box->setObjectName(QStringLiteral("TxtFileContents"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(8.25);
    m_box->setFont(fixed);
    m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The box starts 100 twips in and 580 twips down and leaves 100 twips free on the right and at
    // the bottom: 200 = 100 + 100, 680 = 580 + 100.
    m_box->setGeometry(px(BoxLeft), px(BoxTop), width() - px(BoxWidthLess), height() - px(BoxHeightLess));
    // Every change, including one made by setPlainText, recomputes the modified flag from the
    // whole text.
    connect(m_box, &QPlainTextEdit::textChanged, this, &EDITFILE::TxtFileContents_Change);

    m_printing = new QLabel(QStringLiteral("Printing..."), this);
    m_printing->setObjectName(QStringLiteral("BoxPrinting"));
    m_printing->setAlignment(Qt::AlignCenter);
    QFont big = m_printing->font();
    big.setPointSizeF(13.5);
    big.setBold(true);
    m_printing->setFont(big);
    m_printing->setGeometry((width() - px(PanelWidth)) / 2, (height() - px(PanelHeight)) / 2, px(PanelWidth),
                            px(PanelHeight));
    m_printing->hide();

    // Form_Load: a report fills the editor itself; otherwise a file is asked for now.
    if (!m_shell.state().flags.FeedbackInfoMode)
        ButtonOpen_Click();
}

QString EDITFILE::text() const
{
    // The raw text keeps non-breaking spaces, which the plain-text view would turn into blanks.
    QString raw = m_box->document()->toRawText();
    // toRawText separates blocks with the paragraph separator, so both separators become "\n"
    // before comparing or saving.
    raw.replace(QChar::ParagraphSeparator, u'\n');
    raw.replace(QChar::LineSeparator, u'\n');
    return raw;
}

void EDITFILE::setBoxText(const QString &text)
{
    // setPlainText fires textChanged, so m_modified is recomputed at once against whatever
    // m_loadedText holds.
    m_box->setPlainText(text);
}

void EDITFILE::setReportText(const QString &text)
{
    QString normalised = text;
    // Only CR LF pairs are reduced; a lone CR stays in the text.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setBoxText(normalised);
}

void EDITFILE::appendReportText(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A separate cursor appends at the document's end, wherever the editor's own cursor stands.
    QTextCursor cursor(m_box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(normalised);
}

void EDITFILE::TxtFileContents_Change()
{
    // Typing the text back to its loaded form clears the flag again.
    m_modified = text() != m_loadedText;
}

PersonService::Answer EDITFILE::askToSave(PersonService::Buttons buttons)
{
    return m_shell.person().showMessage(QStringLiteral("Save ") + m_fileTitle + QStringLiteral(" modification ?"),
                                        WarningTitle, PersonService::Icon::Question, buttons);
}

void EDITFILE::ButtonOpen_Click()
{
    // Answering No keeps the edits only if the dialog is then cancelled; loading a new file
    // replaces them.
    if (m_modified && askToSave(PersonService::Buttons::YesNo) == PersonService::Answer::Yes)
        ButtonSave_Click();

    AppState &state = m_shell.state();
    PersonService::FileDialogRequest request =
        ParameterFileChoice::Request(state, ParameterFileChoice::EditTitle, ParameterFileChoice::EditorFilter(),
                                     ParameterFileChoice::EditorExtension);
    request.mustExist = true;
    const QString path = m_shell.person().openFileName(request);
    // When Remember declines the path, the editor keeps its file and text.
    if (!ParameterFileChoice::Remember(state, path))
        return;

    // A file that cannot be read leaves the editor as it was; one far too large for a
    // parameter file is refused, and the person told why.
    const Profile::FileBytes read = Profile::ReadFileBytes(path);
    // A read failure that is not about size is silent.
    if (!read.bytes) {
        if (read.tooLarge)
            m_shell.person().showMessage(QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.error,
                                         WarningTitle, PersonService::Icon::Exclamation);
        return;
    }

    const QString loaded = EditorText::FromFileBytes(*read.bytes);
    m_fileName = path;
    m_fileTitle = QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("Edit ") + m_fileTitle);
    // The reference is set before the box, so the textChanged from setBoxText finds no change.
    m_loadedText = loaded;
    setBoxText(loaded);
    m_modified = false;
}

bool EDITFILE::save(bool reportFailure)
{
    FileReplacer file(m_fileName);
    // A path naming a folder counts as a failed write without trying the commit.
    const bool written = !QFileInfo(m_fileName).isDir() && file.commit(EditorText::ToFileBytes(text()));
    if (!written) {
        if (reportFailure)
            m_shell.person().showMessage(EditorText::WriteFailureText(m_fileName, file.errorString()), WarningTitle,
                                         PersonService::Icon::Exclamation);
        return false;
    }
    // The text as loaded stays the reference for the modified flag.
    m_modified = false;
    return true;
}

void EDITFILE::ButtonSave_Click()
{
    // With no file open, as for a report, Save goes through Save As.
    if (m_fileName.isEmpty()) {
        ButtonSaveAs_Click();
        return;
    }
    save(true);
}

void EDITFILE::ButtonSaveAs_Click()
{
    AppState &state = m_shell.state();
    // In report mode the dialog offers the report filter and extension instead of the editor's.
    PersonService::FileDialogRequest request =
        state.flags.FeedbackInfoMode
            ? ParameterFileChoice::Request(state, ParameterFileChoice::ReportSaveTitle,
                                           ParameterFileChoice::ReportFilter, ParameterFileChoice::ReportExtension)
            : ParameterFileChoice::Request(state, ParameterFileChoice::SaveTitle, ParameterFileChoice::EditorFilter(),
                                           ParameterFileChoice::EditorExtension);
    request.overwritePrompt = true;
    const QString path = m_shell.person().saveFileName(request);
    if (!ParameterFileChoice::Remember(state, path))
        return;
    // The caption keeps naming the file that was opened.
    m_fileName = path;
    m_fileTitle = QFileInfo(path).fileName();
    // A failed write after Save As shows no message.
    save(false);
}

void EDITFILE::ButtonPrint_Click()
{
    m_printing->show();
    m_printing->raise();
    // The panel is drawn at once, since printing runs without returning to the event loop.
    repaint();
    printText();
    m_printing->hide();
}

void EDITFILE::showPrinterFault(const QString &description)
{
    m_shell.person().showMessage(description, WarningTitle, PersonService::Icon::Exclamation);
}

void EDITFILE::printText()
{
    QPrinter &printer = m_shell.printer();
    QPainter painter;
    if (!ParameterListPainter::BeginPrinting(painter, printer)) {
        showPrinterFault(QStringLiteral("Printer error: no printer is ready. Choose one with File / Printer setup..."));
        return;
    }
    // Positions come in twips and are scaled by the printer's resolution: 1440 twips at 600 dpi is
    // 600 device pixels.
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    const auto x = [dpiX](int twips) { return twips * dpiX / 1440.0; };
    const auto y = [dpiY](int twips) { return twips * dpiY / 1440.0; };

    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(EditorText::FontPoints);
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics = painter.fontMetrics();
    // The line height goes back into twips, the unit LayoutPages works in: 50 device pixels at 600
    // dpi is 120 twips.
    const int lineHeight = qRound(metrics.height() * 1440.0 / dpiY);

    const auto header = [&](int page) {
        painter.setFont(bold);
        // The baseline sits one ascent below HeaderTop, so the top of the header text is at
        // HeaderTop.
        painter.drawText(QPointF(x(EditorText::HeaderLeft), y(EditorText::HeaderTop) + painter.fontMetrics().ascent()),
                         EditorText::PageHeader(m_fileTitle, page));
        painter.setFont(font);
    };

    // Page 1 gets its header even when the text is empty.
    header(1);
    int page = 1;
    const QVector<EditorText::PrintedLine> lines = EditorText::LayoutPages(EditorText::PrintedLines(text()), lineHeight);
    for (const EditorText::PrintedLine &line : lines) {
        // A new page begins whenever the laid-out page number changes from the last line's.
        if (line.page != page) {
            if (!printer.newPage()) {
                // The painter is ended before the message, so the print job does not stay open
                // while the person reads it.
                painter.end();
                showPrinterFault(QStringLiteral("Printer error: the printer refused a new page."));
                return;
            }
            page = line.page;
            header(page);
        }
        // Tabs are expanded only for printing; the saved text keeps them.
        painter.drawText(QPointF(x(EditorText::TextLeft), y(line.top) + metrics.ascent()), ExpandTabs(line.text));
    }
    // A job that cannot be finished is reported after all lines have been drawn.
    if (!painter.end())
        showPrinterFault(QStringLiteral("Printer error: the document could not be finished."));
}

void EDITFILE::ButtonClose_Click()
{
    if (m_modified && askToSave(PersonService::Buttons::YesNo) == PersonService::Answer::Yes)
        ButtonSave_Click();
    // The flag keeps Form_QueryUnload from asking again; the window closes even when the save just
    // tried failed.
    m_closeAnswered = true;
    closeWindow();
}

bool EDITFILE::Form_QueryUnload(CloseReason reason)
{
    // Closed by its frame or with the main window: the same question, and a way back
    // while the application goes on.
    if (!m_closeAnswered && m_modified) {
        // Only a close of this window on its own offers Cancel; while the main window closes, the
        // answer is Yes or No.
        const bool mayStay = reason == CloseReason::Own;
        const auto answer = askToSave(mayStay ? PersonService::Buttons::YesNoCancel : PersonService::Buttons::YesNo);
        if (answer == PersonService::Answer::Cancel && mayStay)
            return false;
        if (answer == PersonService::Answer::Yes) {
            ButtonSave_Click();
            // A failed save leaves m_modified set; only a close that may be refused then keeps the
            // window.
            if (m_modified && mayStay)
                return false; // not saved: the text stays on screen
        }
    }
    m_closeAnswered = true;
    return true;
}

void EDITFILE::Form_Unload()
{
    // Clearing report mode makes the next editor window ask for a file when it opens.
    m_shell.state().flags.FeedbackInfoMode = false;
}

QSize EDITFILE::sizeHint() const
{
    return {px(WidthTwips), px(HeightTwips)};
}

void EDITFILE::resizeEvent(QResizeEvent *event)
{
    ChildWindow::resizeEvent(event);
    // Below the threshold the box keeps its size instead of shrinking to a negative width or
    // height.
    if (width() > px(SmallestResized) && height() > px(SmallestResized))
        m_box->resize(width() - px(BoxWidthLess), height() - px(BoxHeightLess));
}
