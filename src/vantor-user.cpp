// Vantor User: commissioning and service tool for Vantor servo drives.
#include "app/ui/Pictures.h"
#include "app/ui/VantorApplication.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace
{
// A calm, light look that reads the same on every desktop.
void SetLook(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf6));
    palette.setColor(QPalette::Button, QColor(0xf7, 0xf9, 0xfb));
    palette.setColor(QPalette::Highlight, QColor(0x25, 0x74, 0xc9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Dark, QColor(0xa9, 0xb4, 0xc0));
    app.setPalette(palette);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    app.setFont(font);
}
}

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
    if (!vantor.Start())
        return 0;
    return app.exec();
}
