#pragma once

#include "tuning/StepTries.h"

#include <QByteArray>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>

// The step tries' plot as a picture to keep or to paste elsewhere: drawn as on screen,
// on white paper whatever the desktop's colours.
class StepPicture
{
public:
    // The colours of paper: white ground, black text.
    static QPalette Paper();

    static QImage Image(const StepTries &tries, int best, QSize size);
    static QByteArray Svg(const StepTries &tries, int best, QSize size);

    // False, with the reason in *error when given, leaves an older file as it was.
    static bool WritePng(const QString &path, const StepTries &tries, int best, QSize size, QString *error = nullptr);
    static bool WriteSvg(const QString &path, const StepTries &tries, int best, QSize size, QString *error = nullptr);
};
