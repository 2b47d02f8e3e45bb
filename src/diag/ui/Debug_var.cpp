/*
 * Shows a window where two hexadecimal addresses are typed and the drive words between them are
 * listed, and saves that list as text to a chosen file. GO parses both addresses and writes the
 * two header lines. It then runs MemoryReadout::ReadWords, whose line callback appends to the list
 * and whose pause callback processes window events and reports whether to continue. Stop and
 * unloading the window only set m_stop, which the read-out sees at its next pause. While a
 * read-out runs, m_reading and the disabled GO and Save buttons keep a second read-out or a save
 * from starting.
 */
#include "diag/ui/Debug_var.h"

#include "app/AppState.h"
#include "core/FileReplace.h"
#include "core/PersonService.h"
#include "diag/MemoryReadout.h"
#include "files/EditorText.h"
#include "files/ParameterFileChoice.h"
#include "kit/ui/ButtonRow.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Shell.h"
#include "kit/ui/Twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace
{
// Form in 1/1440 inch.
constexpr int WidthTwips = 5520;
constexpr int HeightTwips = 6600;
constexpr int Margin = 120;
constexpr int RowTop = 120;
constexpr int FieldHeight = 315;
constexpr int LabelWidth = 3000;
constexpr int FieldWidth = 900;
constexpr int ToWidth = 360;
constexpr int ButtonTop = 600;
constexpr int ButtonWidth = 1230;
constexpr int ButtonHeight = 375;
constexpr int ButtonGap = 120;
constexpr int ListTop = 1110;

// The object names in these sheets match those set on the window and the list in the constructor.
const char *const Style = R"(
QWidget#Debug_var { background: rgb(214, 220, 228); }
QLabel { color: rgb(24, 40, 64); }
QPlainTextEdit#Text1 { background: white; color: black; border: 1px solid rgb(150, 160, 174); }
)";
// The same window under light text.
const char *const DarkStyle = R"(
QWidget#Debug_var { background: rgb(40, 44, 50); }
QLabel { color: rgb(214, 222, 232); }
QPlainTextEdit#Text1 { background: rgb(28, 30, 34); color: rgb(230, 232, 236); border: 1px solid rgb(96, 104, 114); }
)";
} // namespace

Debug_var::Debug_var(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("Debug_var"));
    setWindowTitle(QStringLiteral("Debug_var"));
    setAttribute(Qt::WA_StyledBackground);
    // FollowStyle gets a function rather than one sheet, and the function chooses by Looks::IsDark
    // each time it is called.
    Looks::FollowStyle(this, [] { return QString::fromLatin1(Looks::IsDark() ? DarkStyle : Style); });
    // The size is fixed because every child is placed at absolute twip positions converted by px,
    // and nothing follows a resize.
    setFixedSize(px(WidthTwips), px(HeightTwips));

    auto *label = new QLabel(QStringLiteral("Read values from hex address"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(px(Margin), px(RowTop), px(LabelWidth), px(FieldHeight));

    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(9);

    // left advances across the row: the label ends at 3120 twips, the start field at 4020, "to" at
    // 4380 and the end field at 5280, leaving 240 twips of the 5520-wide form.
    int left = Margin + LabelWidth;
    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("StartAdd"));
    m_start->setFont(fixed);
    m_start->setGeometry(px(left), px(RowTop), px(FieldWidth), px(FieldHeight));
    left += FieldWidth;
    auto *to = new QLabel(QStringLiteral("to"), this);
    to->setObjectName(QStringLiteral("Label2"));
    to->setAlignment(Qt::AlignCenter);
    to->setGeometry(px(left), px(RowTop), px(ToWidth), px(FieldHeight));
    left += ToWidth;
    m_end = new QLineEdit(this);
    m_end->setObjectName(QStringLiteral("EndAdd"));
    m_end->setFont(fixed);
    m_end->setGeometry(px(left), px(RowTop), px(FieldWidth), px(FieldHeight));

    const RowButton<Debug_var> buttons[] = {
        {"ButtonGo", "GO", &Debug_var::m_go, &Debug_var::ButtonGo_Click},
        {"ButtonStop", "Stop", &Debug_var::m_stopButton, &Debug_var::ButtonStop_Click},
        {"ButtonSave", "Save to file", &Debug_var::m_saveButton, &Debug_var::ButtonSave_Click},
        {"ButtonClose", "Close", &Debug_var::m_closeButton, &Debug_var::ButtonClose_Click},
    };
    // The last argument is the step between button left edges, 1230 + 120 = 1350 twips, so the
    // four buttons span 120 to 5400 twips.
    MakeButtonRow(this, buttons, Margin, ButtonTop, ButtonWidth, ButtonHeight, ButtonWidth + ButtonGap);
    m_go->setDefault(true);
    // GO is the default button: Enter in either address runs it.
    connect(m_start, &QLineEdit::returnPressed, this, &Debug_var::ButtonGo_Click);
    connect(m_end, &QLineEdit::returnPressed, this, &Debug_var::ButtonGo_Click);

    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("Text1"));
    m_list->setFont(fixed);
    m_list->setReadOnly(true);
    m_list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The list fills the form below the buttons, which end at 975 twips, inside the margins: 5280
    // by 5370 twips.
    m_list->setGeometry(px(Margin), px(ListTop), px(WidthTwips - 2 * Margin), px(HeightTwips - ListTop - Margin));
}

QSize Debug_var::sizeHint() const
{
    return {px(WidthTwips), px(HeightTwips)};
}

QString Debug_var::listText() const
{
    return m_list->toPlainText();
}

void Debug_var::appendLine(const QString &line)
{
    // Moving to the end first keeps a caret that the user moved by selecting text from placing the
    // line in the middle.
    m_list->moveCursor(QTextCursor::End);
    m_list->insertPlainText(line + u'\n');
}

void Debug_var::ButtonGo_Click()
{
    // Events processed during a read-out can deliver Enter in an address field, which reaches this
    // slot even while GO is disabled; the flag turns that nested call away.
    if (m_reading)
        return;
    // A Stop from an earlier read-out must not end this one at its first pause.
    m_stop = false;
    const quint32 first = MemoryReadout::ParseAddress(m_start->text());
    const quint32 last = MemoryReadout::ParseAddress(m_end->text());
    // setPlainText replaces any earlier list, so each read-out starts with only the two header
    // lines.
    m_list->setPlainText(MemoryReadout::StartLine(first, last) + u'\n' + MemoryReadout::ColumnsLine() + u'\n');

    m_reading = true;
    m_go->setEnabled(false);
    m_saveButton->setEnabled(false);
    // Window events run during the read-out, and one of them may close this window:
    // nothing of it is touched once it is gone.
    QPointer<Debug_var> alive(this);
    // alive is captured by reference; it stays valid because both callbacks are called only while
    // ReadWords runs inside this frame.
    MemoryReadout::ReadWords(
        m_shell.link(), m_shell.state().session.AxisNumber, first, last,
        [this, &alive](const QString &line) {
            if (alive)
                appendLine(line);
        },
        [this, &alive] {
            QCoreApplication::processEvents();
            // The result is false when the window was destroyed during processEvents or Stop was
            // pressed, and that ends the read-out.
            return alive && !m_stop;
        });
    // Once the window is gone, its members and buttons must not be touched.
    if (!alive)
        return;
    m_reading = false;
    m_go->setEnabled(true);
    m_saveButton->setEnabled(true);
}

void Debug_var::ButtonStop_Click()
{
    // This click is handled only inside the read-out's processEvents, so the pause callback that
    // ran it returns false right after.
    m_stop = true;
}

void Debug_var::ButtonSave_Click()
{
    AppState &state = m_shell.state();
    const QString extension = state.settings.ParameterFileExtension;
    PersonService::FileDialogRequest request = ParameterFileChoice::Request(
        state, ParameterFileChoice::SaveTitle, ParameterFileChoice::Filter(extension), extension);
    request.overwritePrompt = true;
    const QString path = m_shell.person().saveFileName(request);
    if (!ParameterFileChoice::IsFullName(path))
        return;

    FileReplacer file(path);
    // The || short-circuits: a directory path gets the same warning without commit being called,
    // and otherwise a failed commit supplies its error text.
    if (QFileInfo(path).isDir() || !file.commit(EditorText::ToFileBytes(listText()))) {
        m_shell.person().showMessage(EditorText::WriteFailureText(path, file.errorString()), QStringLiteral("Warning"),
                                     PersonService::Icon::Exclamation);
        return;
    }
    // The path is remembered only after the file was written, so a failed save leaves the
    // remembered choice as it was.
    ParameterFileChoice::Remember(state, path);
}

void Debug_var::ButtonClose_Click()
{
    closeWindow();
}


void Debug_var::Form_Unload()
{
    // A read-out in progress ends at its next pause; the window does not wait for it.
    m_stop = true;
}
