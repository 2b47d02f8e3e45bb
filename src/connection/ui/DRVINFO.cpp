/*
 * The Drive Informations window shows the drive type as a heading, five caption and value panels,
 * a beta mark beside the firmware, and a picture of the drive's housing. Form_Load takes every
 * value from BuildDrvInfoContent on the shell's state and link. It finds the labels by the object
 * names set in the constructor, so those names and Form_Load must change together. The window
 * closes on OK, Return, Enter or Escape. It also closes on a mouse press anywhere in the
 * application outside its frame, caught by an application-wide event filter installed only while
 * the window is shown.
 */
#include "connection/ui/DRVINFO.h"

#include "app/AppState.h"
#include "connection/DrvInfoContent.h"
#include "connection/ui/DRVINFOHousing.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Shell.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Default place in twips, returned by defaultLeftTwips and defaultTopTwips.
constexpr int WindowTop = 800;
constexpr int WindowLeft = 2000;
constexpr QSize PictureSize(190, 230);

// The selectors match the object names and the "panel" and "value" properties set in the
// constructor. Renaming either side loses the styling.
const char *const Style = R"(
QWidget#DRVINFO { background: rgb(206, 211, 218); }
QLabel#BoxDriveType { color: rgb(20, 52, 92); font-size: 14pt; font-weight: 600; padding: 2px 0 6px 0; }
QFrame[panel="true"] { background: rgb(229, 232, 236); border: 1px solid rgb(168, 175, 185); border-radius: 4px; }
QFrame[panel="true"] QLabel { border: none; background: transparent; }
QFrame[panel="true"] QLabel[value="true"] { background: white; border: 1px solid rgb(160, 168, 178); border-radius: 3px; padding: 1px 4px; }
QLabel#LblBeta { color: rgb(190, 40, 40); font-size: 13pt; font-weight: 700; }
)";
// The same window under light text.
const char *const DarkStyle = R"(
QWidget#DRVINFO { background: rgb(40, 44, 50); }
QLabel#BoxDriveType { color: rgb(150, 190, 240); font-size: 14pt; font-weight: 600; padding: 2px 0 6px 0; }
QFrame[panel="true"] { background: rgb(50, 55, 62); border: 1px solid rgb(88, 96, 106); border-radius: 4px; }
QFrame[panel="true"] QLabel { border: none; background: transparent; }
QFrame[panel="true"] QLabel[value="true"] { background: rgb(30, 33, 38); border: 1px solid rgb(96, 104, 114); border-radius: 3px; padding: 1px 4px; }
QLabel#LblBeta { color: rgb(255, 120, 105); font-size: 13pt; font-weight: 700; }
)";
}

DRVINFO::DRVINFO(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("DRVINFO"));
    setWindowTitle(QStringLiteral("Drive Informations"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    // The lambda picks the light or dark sheet from Looks::IsDark each time it is called.
    Looks::FollowStyle(this, [] { return QString::fromLatin1(Looks::IsDark() ? DarkStyle : Style); });

    auto *driveType = new QLabel(this);
    driveType->setObjectName(QStringLiteral("BoxDriveType"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Each value name is also the object name Form_Load looks up.
    const struct
    {
        const char *caption;
        const char *value;
    } rows[] = {
        {" Serial Number :", "BoxSerialNumber"},
        {" Firmware version :", "BoxFirmware"},
        {" Maximum current :", "BoxMaxCurrent"},
        {" Nominal current :", "BoxNominalCurrent"},
        {" Line voltage :", "BoxLineVoltage"},
    };
    int row = 0;
    for (const auto &r : rows) {
        auto *panel = new QFrame(this);
        panel->setProperty("panel", true);
        auto *panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(6, 3, 3, 3);
        auto *caption = new QLabel(QString::fromLatin1(r.caption), panel);
        auto *value = new QLabel(panel);
        value->setObjectName(QString::fromLatin1(r.value));
        value->setProperty("value", true);
        value->setMinimumWidth(110);
        // The value text can be selected with the mouse for copying, but not edited.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        panelLayout->addWidget(caption, 1);
        panelLayout->addWidget(value);
        grid->addWidget(panel, row, 0);
        // Row 1 is the firmware row, and the beta mark sits beside it in column 1.
        if (row == 1) {
            auto *beta = new QLabel(QStringLiteral("β"), this);
            beta->setObjectName(QStringLiteral("LblBeta"));
            beta->setFixedWidth(18);
            grid->addWidget(beta, row, 1);
        }
        ++row;
    }
    // Keeps column 1 at 18 pixels even when Form_Load hides the beta mark, so the panels do not
    // change width.
    grid->setColumnMinimumWidth(1, 18);

    // The five housings share one place; only the one of this drive shows.
    auto *pictureArea = new QWidget(this);
    pictureArea->setObjectName(QStringLiteral("PictureArea"));
    pictureArea->setFixedSize(PictureSize);
    const struct
    {
        DriveHousing housing;
        const char *name;
    } pictures[] = {
        {DriveHousing::Compact, "PicDriveCompact"}, {DriveHousing::Large, "PicDriveLarge"},
        {DriveHousing::Medium, "PicDriveMedium"},   {DriveHousing::Mini, "PicDriveMini"},
        {DriveHousing::Small, "PicDriveSmall"},
    };
    // 5 is the length of pictures and of m_pictures.
    for (int i = 0; i < 5; ++i) {
        auto *picture = new DriveHousingPicture(pictures[i].housing, pictureArea);
        picture->setObjectName(QString::fromLatin1(pictures[i].name));
        // All five pictures take the same rectangle and are hidden here. Form_Load shows the one
        // that matches.
        picture->setGeometry(QRect(QPoint(0, 0), PictureSize));
        picture->hide();
        m_pictures[i] = picture;
    }

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    connect(ok, &QPushButton::clicked, this, &DRVINFO::ButtonOK_Click);
    // All three keys close the window, the same as OK.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                   QKeySequence(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &DRVINFO::ButtonOK_Click);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(driveType);
    left->addLayout(grid);
    left->addStretch();
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    left->addLayout(okRow);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(16);
    layout->addLayout(left, 1);
    layout->addWidget(pictureArea, 0, Qt::AlignTop);
    // The window keeps the size of its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Form_Load();
}

void DRVINFO::Form_Load()
{
    const DrvInfoContent content = BuildDrvInfoContent(m_shell.state(), m_shell.link());
    // findChild returns null for a name it cannot find. Each name here must exist in the
    // constructor.
    findChild<QLabel *>(QStringLiteral("BoxSerialNumber"))->setText(content.serialNumber);
    findChild<QLabel *>(QStringLiteral("BoxFirmware"))->setText(content.firmware);
    findChild<QLabel *>(QStringLiteral("LblBeta"))->setVisible(content.betaVisible);
    findChild<QLabel *>(QStringLiteral("BoxMaxCurrent"))->setText(content.maxCurrent);
    findChild<QLabel *>(QStringLiteral("BoxNominalCurrent"))->setText(content.nominalCurrent);
    findChild<QLabel *>(QStringLiteral("BoxLineVoltage"))->setText(content.lineVoltage);
    findChild<QLabel *>(QStringLiteral("BoxDriveType"))->setText(content.driveType);
    // Shows the picture whose housing matches. If no housing matches, all five stay hidden.
    for (DriveHousingPicture *picture : m_pictures)
        picture->setVisible(picture->housing() == content.housing);
}

std::optional<int> DRVINFO::defaultLeftTwips() const
{
    return WindowLeft;
}

std::optional<int> DRVINFO::defaultTopTwips() const
{
    return WindowTop;
}

bool DRVINFO::event(QEvent *event)
{
    switch (event->type()) {
    // Show and Hide pair up, so the application filter is in place only while the window is
    // visible.
    case QEvent::Show:
        // A click anywhere else in the application (the main window's tool bar,
        // menus, panels) takes the focus away too, even where no window activates.
        qApp->installEventFilter(this);
        break;
    case QEvent::Hide:
        qApp->removeEventFilter(this);
        break;
    default:
        break;
    }
    return ChildWindow::event(event);
}

bool DRVINFO::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses on widgets count. Presses on the frame itself or inside it are ignored.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *frame = outerWindow();
        // For example, a press on the main window's tool bar is outside the frame, so the window
        // closes.
        if (target != frame && !frame->isAncestorOf(target))
            Form_Deactivate();
    }
    return ChildWindow::eventFilter(watched, event);
}

void DRVINFO::Form_Deactivate()
{
    // Out of the handler that told about the focus change.
    QTimer::singleShot(0, this, &DRVINFO::ButtonOK_Click);
}

void DRVINFO::ButtonOK_Click()
{
    // Closes the frame around the window, not only the content. The resulting Hide removes the
    // application filter.
    outerWindow()->close();
}
