/*
 * Converts between 1/1440 inch and logical pixels using the DPI of the widget's screen, falling
 * back to the primary screen and then to 96. At 96 dpi, 1440 units give 96 pixels.
 */
#include "kit/ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace
{
double LogicalDpi(const QWidget *widget)
{
    const QScreen *screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}
}

int TwipsToPixels(int twips, const QWidget *widget)
{
    return int(std::lround(twips * LogicalDpi(widget) / 1440.0));
}

int PixelsToTwips(int pixels, const QWidget *widget)
{
    return int(std::lround(pixels * 1440.0 / LogicalDpi(widget)));
}
