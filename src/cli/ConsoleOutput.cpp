/*
 * Writes results to standard output in the local 8-bit encoding, flushing after every print,
 * prints JSON objects as indented text, and asks the platform's isatty whether standard error is a
 * terminal.
 */
#include "cli/ConsoleOutput.h"

#include <QJsonDocument>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define VANTOR_ISATTY _isatty
#define VANTOR_FILENO _fileno
#else
#include <unistd.h>
#define VANTOR_ISATTY isatty
#define VANTOR_FILENO fileno
#endif

namespace VantorCtl
{
void Print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void PrintJson(const QJsonObject &object)
{
    Print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

bool StandardErrorIsTerminal()
{
    return VANTOR_ISATTY(VANTOR_FILENO(stderr)) != 0;
}
}
