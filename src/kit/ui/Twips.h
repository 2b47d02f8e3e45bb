#pragma once

class QWidget;

// Window geometry is kept in 1/1440 inch; on screen 1440 units are one logical inch.
int TwipsToPixels(int twips, const QWidget *widget = nullptr);
int PixelsToTwips(int pixels, const QWidget *widget = nullptr);
