/*
 * A small window that writes one chosen parameter of the session's axis with an "on" or an "off"
 * value. The constructor reads the definition text from the settings file, keeps it as both the
 * current text and the fallback, and decodes it into the macro whose name the label shows. A
 * double click on the label, caught by the event filter, asks for new text, stores it and decodes
 * it again. Each button writes only once some usable definition was decoded.
 */
#include "auto/ui/FMacro.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "core/Profile.h"
#include "link/DriveLink.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace
{
constexpr int WidthTwips = 2400;
constexpr int HeightTwips = 1260;
const QString Section = QStringLiteral("MACRO");
const QString Key = QStringLiteral("MACRODEFINITION");
} // namespace

FMacro::FMacro(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("FMacro"));
    setWindowTitle(QStringLiteral("Macro"));
    setFixedSize(px(WidthTwips), px(HeightTwips));

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("txtMacroName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setFrameShape(QFrame::Panel);
    m_name->setFrameShadow(QFrame::Sunken);
    m_name->setToolTip(QStringLiteral("Double click to define the macro"));
    // The label starts 120 twips in and is 240 narrower than the window, so it keeps a 120-twip
    // margin on both sides.
    setGeometryTwips(m_name, 120, 90, WidthTwips - 240, 360);
    m_name->installEventFilter(this);

    m_on = new QPushButton(QStringLiteral("ON"), this);
    m_on->setObjectName(QStringLiteral("ButtonOn"));
    // Three 120-twip gaps share the width with the two buttons: (2400 - 360) / 2 = 1020 each, so
    // OFF starts at 240 + 1020 = 1260 and ends 120 before the right edge.
    setGeometryTwips(m_on, 120, 570, (WidthTwips - 360) / 2, 540);
    connect(m_on, &QPushButton::clicked, this, &FMacro::ButtonOn_Click);
    m_off = new QPushButton(QStringLiteral("OFF"), this);
    m_off->setObjectName(QStringLiteral("ButtonOff"));
    setGeometryTwips(m_off, 240 + (WidthTwips - 360) / 2, 570, (WidthTwips - 360) / 2, 540);
    connect(m_off, &QPushButton::clicked, this, &FMacro::ButtonOff_Click);

    // The stored text has up to 50 characters: capacity 51 leaves them whole.
    const QString stored = Profile::ReadText(shell.state().settingsFilePath, Section, Key, QString(),
                                             MacroDefinition::Length + 1);
    // The fallback stays the text loaded here, so a cancelled or empty answer later brings back
    // this text rather than the last one typed.
    m_definition = m_fallback = MacroDefinitionText(stored);
    decode(m_definition);
}

QSize FMacro::sizeHint() const
{
    return {px(WidthTwips), px(HeightTwips)};
}

void FMacro::decode(const QString &text)
{
    // A definition that is not usable changes nothing: the previous macro stays.
    if (const auto macro = DecodeMacroDefinition(text)) {
        m_macro = macro;
        m_name->setText(macro->name);
    }
}

void FMacro::write(bool on)
{
    // Without a decoded macro the click takes no holder and writes nothing.
    if (!m_macro)
        return;
    // Named while it writes: a window that wants the drive meanwhile says who has it.
    const DriveLink::Holder holder(m_shell.link(), windowTitle());
    m_shell.link().WriteParameter(m_shell.state().session.AxisNumber, on ? m_macro->onValue : m_macro->offValue,
                                  m_macro->parameter);
}

void FMacro::ButtonOn_Click()
{
    write(true);
}

void FMacro::ButtonOff_Click()
{
    write(false);
}

void FMacro::txtMacroName_DblClick()
{
    // The box opens showing the current definition, so the person edits it rather than retyping
    // it.
    QString answer = m_definition;
    if (!m_shell.person().inputBox(QStringLiteral("MacroName,Parameter number,On value,Off value"),
                                   QStringLiteral("Definition"), answer)
        || answer.isEmpty())
        answer = m_fallback;
    m_definition = MacroDefinitionText(answer);
    // Stored at once, usable or not: the person finds it again to mend it.
    Profile::WriteText(m_shell.state().settingsFilePath, Section, Key, m_definition);
    decode(m_definition);
}

bool FMacro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::MouseButtonDblClick) {
        txtMacroName_DblClick();
        // Returning true consumes the double click, so the label's own handling never sees it.
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}
