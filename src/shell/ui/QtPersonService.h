#pragma once

#include "core/PersonService.h"

#include <memory>

class QMessageBox;
class QWidget;

// The person in front of the screen: Qt message boxes, input box and file dialogs,
// parented to the active window of the application.
class QtPersonService : public PersonService
{
public:
    Answer showMessage(const QString &text, const QString &title, Icon icon,
                       Buttons buttons = Buttons::Ok) override;
    bool inputBox(const QString &prompt, const QString &title, QString &value) override;
    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;
    bool isCtrlDown() const override;
    bool isShiftDown() const override;

    // The print dialog in set-up mode.
    bool printerSetup(QPrinter &printer) override;

    // "Parameter files (*.VRX)|*.VRX|All files (*.*)|*.*" → Qt name filters; each
    // "*.ext" pattern also matches the other letter case, as file names on Windows do.
    static QStringList NameFilters(const QString &filter);

    // The box showMessage runs, not shown yet. It is wide enough for its whole title,
    // and over a main window with a work area it opens at the top of that area,
    // clear of the drive picture in the middle.
    static std::unique_ptr<QMessageBox> MessageBox(const QString &text, const QString &title, Icon icon,
                                                   Buttons buttons, QWidget *parent);

private:
    QString fileDialog(const FileDialogRequest &request, bool save);
    static QWidget *dialogParent();
};
