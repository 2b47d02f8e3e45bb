#pragma once

// Runs the real vantorctl (VANTOR_CTL_EXECUTABLE, defined for the suites that use it)
// with a settings file and collects what it said.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CtlResult
{
    int code = -1; // -1: did not finish in time or crashed
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

inline QStringList CtlArguments(const QString &settings, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--settings"), settings} + arguments;
}

// Waits for a started vantorctl to end.
inline CtlResult FinishCtl(QProcess &process, int timeoutMs)
{
    CtlResult result;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

inline CtlResult RunCtl(const QString &settings, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(VANTOR_CTL_EXECUTABLE), CtlArguments(settings, arguments));
    return FinishCtl(process, timeoutMs);
}
