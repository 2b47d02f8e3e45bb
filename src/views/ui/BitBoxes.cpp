/*
 * Builds the bold one-character indicator boxes of bit displays and sets their colour and text.
 * The last colour set is kept on the box as the "boxColour" property, which lets SetBoxLook skip
 * boxes whose colour has not changed.
 */
#include "views/ui/BitBoxes.h"

#include "views/StatusWords.h"

#include <QLabel>

QColor ToColor(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QLabel *MakeBitBox(QWidget *parent, const QString &objectName)
{
    auto *box = new QLabel(parent);
    box->setObjectName(objectName);
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    box->setAutoFillBackground(true);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

std::optional<Rgb> BoxColour(const QLabel *box)
{
    const QVariant value = box->property("boxColour");
    if (!value.isValid())
        return std::nullopt;
    const QColor c = value.value<QColor>();
    return Rgb{c.red(), c.green(), c.blue()};
}

void ForceBoxLook(QLabel *box, const BitLook &look)
{
    const QColor colour = ToColor(look.background);
    // This property is what BoxColour reads back. The palette's Window role is only shown because
    // the box auto-fills its background.
    box->setProperty("boxColour", colour);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::black);
    // The disabled Window colour gets the same value, so a disabled box keeps its colour.
    palette.setColor(QPalette::Disabled, QPalette::Window, colour);
    box->setPalette(palette);
    box->setText(look.text);
}

bool SetBoxLook(QLabel *box, const BitLook &look)
{
    // A fresh box has no property yet, so the first call always paints it. Only the colour is
    // compared, so a new text with an unchanged colour is not shown.
    if (BoxColour(box) == look.background)
        return false;
    ForceBoxLook(box, look);
    return true;
}
