// vantorctl: the command-line twin of Vantor User, for scripts and production lines.
#include "cli/VantorCtl.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorctl"));
    // The settings file of the window program beside the executable, as that program reads it.
    return VantorCtl::Run(app.arguments().mid(1), QCoreApplication::applicationDirPath());
}
