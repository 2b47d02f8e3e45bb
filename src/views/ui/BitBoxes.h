#pragma once

#include "link/DriveSession.h"

#include <QColor>
#include <optional>

class QLabel;
class QWidget;
struct BitLook;

// One-character indicator box of a bit display.
QLabel *MakeBitBox(QWidget *parent, const QString &objectName);
// Colour of a box as last set, or empty while it has none.
std::optional<Rgb> BoxColour(const QLabel *box);
// Sets colour and text together, only when the colour changes; true when it did.
bool SetBoxLook(QLabel *box, const BitLook &look);
// Sets colour and text unconditionally.
void ForceBoxLook(QLabel *box, const BitLook &look);
QColor ToColor(const Rgb &rgb);
