// vantorctl: the command-line twin of Vantor User, for scripts and production lines.
#include "cli/VantorCtl.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // The report draws a PDF, which needs fonts: a graphical application object on a
    // platform without a screen. Every other command stays a console program.
    const bool report = std::any_of(argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, "report") == 0; });
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application;
    if (report)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("vantorctl"));
    // The settings file of the window program beside the executable, as that program reads it.
    return VantorCtl::Run(app.arguments().mid(1), QCoreApplication::applicationDirPath());
}
