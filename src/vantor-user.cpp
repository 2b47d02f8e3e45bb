// Vantor User: commissioning and service tool for Vantor servo drives.
#include "kit/ui/Looks.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/VantorApplication.h"

#include "shell/ui/start.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{
// One style on every desktop, in the desktop's light or dark palette.
void SetLook(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    Looks::FollowDesktop();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    app.setFont(font);
}
}

#ifdef Q_OS_UNIX
// A termination request (logout, a service manager, `kill`) closes the main window as
// File / Exit does, so the settings and the window layout are saved. The signal only
// writes a byte; the event loop does the rest.
int TerminationPipe[2] = {-1, -1};
// Set once a termination request was handled: one that came during a start-up
// message must not be followed by the event loop (its quit came before the loop ran).
bool TerminationRequested = false;

void OnTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(TerminationPipe[0], &byte, 1);
}

void CloseOnTermination(VantorApplication &vantor)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, TerminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(TerminationPipe[1], QSocketNotifier::Read, &vantor);
    QObject::connect(notifier, &QSocketNotifier::activated, &vantor, [&vantor, notifier] {
        char byte;
        [[maybe_unused]] const auto read = ::read(TerminationPipe[1], &byte, 1);
        notifier->setEnabled(false);
        TerminationRequested = true;
        if (start *main = vantor.mainWindow())
            main->close();
        // exit, not quit: quit asks the windows first, and a modal message box open
        // at that moment keeps its own event loop running.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor User"));
    QApplication::setWindowIcon(Pictures::ApplicationIcon());
    SetLook(app);

    // No command line and no environment: everything comes from the application folder.
    VantorApplication::Options options;
    options.appFolder = QCoreApplication::applicationDirPath();
    VantorApplication vantor(options);
#ifdef Q_OS_UNIX
    CloseOnTermination(vantor);
#endif
    if (!vantor.Start())
        return 0;
#ifdef Q_OS_UNIX
    if (TerminationRequested)
        return 0;
#endif
    return app.exec();
}
