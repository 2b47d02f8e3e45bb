/*
 * Builds the About dialog by hand in pixels converted from twips: the logo at the top left, the
 * bold version to its right, a sunken line under the lower of the two, the maker text below it and
 * OK at the bottom right. The width grows when the unwrapped maker text needs it, and the height
 * follows the maker text's bottom. The dialog deletes itself when closed, and closes on OK or once
 * it loses an activation it has had.
 */
#include "shell/ui/AboutBox.h"

#include "kit/ui/Twips.h"
#include "shell/ui/LOGON.h"
#include "shell/ui/Pictures.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace
{
// Twips; px in the constructor converts them for this dialog.
constexpr int BoxWidth = 5400;
constexpr int Margin = 240;
}

AboutBox::AboutBox(const QString &appFolder, const MakerInfo &maker, QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About ") + maker.MakerShortName + QStringLiteral(" Vantor User"));
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };

    // A readable file logo is limited to 128 pixels a side; otherwise the built-in logo is drawn
    // 960 twips tall.
    QPixmap logo = LoadPictureFile(appFolder, QStringLiteral("LOGO.ICO"), 128);
    if (logo.isNull())
        logo = Pictures::Logo(px(960));
    m_imgLogo = new QLabel(this);
    m_imgLogo->setObjectName(QStringLiteral("ImgLogo"));
    m_imgLogo->setPixmap(logo);
    m_imgLogo->adjustSize();
    m_imgLogo->move(px(Margin), px(Margin));

    m_lblVersion = new QLabel(QStringLiteral("Version ") + VersionText, this);
    m_lblVersion->setObjectName(QStringLiteral("LblVersion"));
    QFont bold = m_lblVersion->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    m_lblVersion->setFont(bold);
    const int textLeft = m_imgLogo->x() + m_imgLogo->width() + px(Margin);
    // The version label runs from right of the logo to the right margin of the design width.
    const int textWidth = px(BoxWidth) - textLeft - px(Margin);
    m_lblVersion->setGeometry(textLeft, m_imgLogo->y(), textWidth, m_lblVersion->sizeHint().height());

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line sits 120 twips below whichever of logo and version ends lower.
    const int lineTop = qMax(m_lblVersion->geometry().bottom(), m_imgLogo->geometry().bottom()) + px(120);
    line->setGeometry(px(Margin), lineTop, px(BoxWidth - 2 * Margin), 2);

    m_lblFirmTitle = new QLabel(this);
    m_lblFirmTitle->setObjectName(QStringLiteral("LblFirmTitle"));
    m_lblFirmTitle->setTextFormat(Qt::PlainText);
    QString text = maker.MakerText;
    // CRLF pairs become single line breaks so the plain-text label shows each line once; plain
    // text keeps any markup-like characters literal.
    m_lblFirmTitle->setText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_lblFirmTitle->setWordWrap(false);
    m_lblFirmTitle->move(px(Margin), lineTop + px(120));
    m_lblFirmTitle->adjustSize();

    int width = px(BoxWidth);
    // Since the maker text does not wrap, the dialog widens to its right edge plus the margin when
    // that exceeds BoxWidth.
    width = qMax(width, m_lblFirmTitle->x() + m_lblFirmTitle->width() + px(Margin));

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    const int labelBottom = m_lblFirmTitle->y() + m_lblFirmTitle->height();
    // OK is 1200 twips wide, its right edge one margin in from the final width, 100 twips under
    // the maker text.
    m_ok->setGeometry(width - px(Margin) - px(1200), labelBottom + px(100), px(1200), m_ok->sizeHint().height());
    connect(m_ok, &QPushButton::clicked, this, &AboutBox::ButtonOK_Click);

    // Height: the maker text's bottom plus room for the button, as the form was laid out.
    setFixedSize(width, labelBottom + px(1000) - px(Margin));

    if (mainWindow) {
        const QRect main = mainWindow->geometry();
        // Centres on the main window, raised by half of 1000 twips; qMax keeps it from starting
        // above or left of the main window's corner.
        const int top = (main.height() - height() - px(1000)) / 2;
        const int left = (main.width() - width) / 2;
        move(main.topLeft() + QPoint(qMax(0, left), qMax(0, top)));
    }
}

void AboutBox::ButtonOK_Click()
{
    close();
}

void AboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to OK each time the dialog is shown.
    m_ok->setFocus();
}

void AboutBox::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // m_wasActive keeps a deactivation that comes before the first activation from closing the
    // dialog at once.
    if (event->type() != QEvent::ActivationChange)
        return;
    // It closes as soon as the person turns to another window.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        close();
}
