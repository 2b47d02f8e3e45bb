/*
 * Builds the hidden bit trigger frame and mirrors the settings' bit dialog into it. The
 * constructor lays out a bold caption, a column of 16 radio options and OK and Cancel buttons.
 * showDialog copies the dialog's caption, labels and selected option from ScopeSettings and shows
 * the frame, or hides it while the dialog is closed. Clicks go straight back to ScopeSettings: an
 * option click selects that bit, OK hands over the PersonService, and Cancel only cancels.
 */
#include "scope/ui/ScopeBitTriggerPanel.h"

#include "kit/ui/Looks.h"

#include "scope/ScopeSettings.h"
#include "scope/ui/ScopeWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

ScopeBitTriggerPanel::ScopeBitTriggerPanel(ScopeSettings &settings, PersonService &person, QWidget *parent)
    : QFrame(parent), m_settings(settings), m_person(person)
{
    setObjectName(QStringLiteral("BoxBitTrigger"));
    Looks::FollowStyle(this, [] {
        return QStringLiteral("QFrame#BoxBitTrigger { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(Looks::Css("#fbfbfc", "#2b3036"), Looks::Css("#9aa3af", "#5c6570"));
    });
    setMouseTracking(true);
    m_caption = new QLabel(QStringLiteral("Bit Trigger"), this);
    m_caption->setObjectName(QStringLiteral("LblBitTriggerCaption"));
    QFont bold = font();
    bold.setBold(true);
    m_caption->setFont(bold);
    SetGeometryTwips(m_caption, 90, 45, 2700, 255);
    // The last option, i = 15, sits at 330 + 15 * 195 = 3255 and ends at 3450, just above the
    // buttons at 3510.
    for (int i = 0; i < 16; ++i) {
        auto *option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("OptBitTrigger_%1").arg(i));
        option->setFocusPolicy(Qt::NoFocus);
        // One column, each option 195 below the one before.
        SetGeometryTwips(option, 90, 330 + i * 195, 2700, 195);
        connect(option, &QRadioButton::clicked, this, [this, i] { m_settings.selectBitOption(i); });
        m_options[size_t(i)] = option;
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonBitTriggerOk"));
    SetGeometryTwips(ok, 90, 3510, 1290, 315);
    connect(ok, &QPushButton::clicked, this, &ScopeBitTriggerPanel::ButtonBitTriggerOk_Click);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("ButtonBitTriggerCancel"));
    SetGeometryTwips(cancel, 1500, 3510, 1290, 315);
    connect(cancel, &QPushButton::clicked, this, &ScopeBitTriggerPanel::ButtonBitTriggerCancel_Click);
    hide();
}

void ScopeBitTriggerPanel::showDialog()
{
    const ScopeSettings::BitDialog &dialog = m_settings.bitDialog();
    if (!m_settings.bitDialogOpen()) {
        hide();
        return;
    }
    m_caption->setText(dialog.caption);
    for (int i = 0; i < 16; ++i) {
        QRadioButton *option = m_options[size_t(i)];
        option->setText(dialog.labels[size_t(i)]);
        // An auto-exclusive button that is checked cannot be unchecked on its own. Exclusivity is
        // therefore lifted while the state is set, so the previous choice can be cleared and every
        // option left unchecked when selectedOption matches none.
        option->setAutoExclusive(false);
        option->setChecked(dialog.selectedOption == i);
        option->setAutoExclusive(true);
    }
    show();
    raise();
}

void ScopeBitTriggerPanel::ButtonBitTriggerOk_Click()
{
    m_settings.bitTriggerOk(m_person);
}

void ScopeBitTriggerPanel::ButtonBitTriggerCancel_Click()
{
    m_settings.bitTriggerCancel();
}
