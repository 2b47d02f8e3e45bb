#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QObject;
class QStyle;
class QWidget;

// The light and dark looks. The program follows the palette the desktop gives the
// application (no colour scheme of its own): a dark window colour means the dark
// look. The light look's colours are the pictures' own; each picture names its dark
// counterpart where the light one would not stand out on a dark window.
namespace Looks
{
bool IsDark(const QPalette &palette);
// The application's palette.
bool IsDark();
// light in the light look, dark in the dark look.
QColor Pick(const QColor &light, const QColor &dark);

// WCAG relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double RelativeLuminance(const QColor &colour);
double Contrast(const QColor &a, const QColor &b);
// ink as it is when it reaches ratio against background; otherwise made lighter on a
// dark background (darker on a light one) until it does.
QColor Legible(const QColor &ink, const QColor &background, double ratio = 3.0);

// Device pixels per logical pixel of the pictures drawn for a widget: its screen's,
// and never less than 2 so that pictures stay smooth when scaled.
qreal PictureRatio(const QWidget *widget = nullptr);

// Calls apply now and again whenever the application's palette changes while owner
// lives: for style sheets and cached pictures, which do not follow a palette change
// by themselves.
void Follow(QWidget *owner, std::function<void()> apply);
// A style sheet made for the present look, made again when the palette changes.
void FollowStyle(QWidget *widget, std::function<QString()> style);
// The name (#rrggbb) of light or dark, for style sheets.
QString Css(const char *light, const char *dark);

// The program's light look: the style's standard palette with the program's tints.
QPalette LightLook(const QStyle &style);
// The palette the platform gives the application (its desktop theme's): the
// application's own palette taken back first.
QPalette DesktopPalette();
// The application's palette from the desktop's: a light desktop gets the program's
// light look, a dark one is followed as it is. Set now, and again whenever the
// desktop's theme changes while the program runs. desktop stands in for
// DesktopPalette; the object returned lives with the application.
QObject *FollowDesktop(std::function<QPalette()> desktop = DesktopPalette);
}
