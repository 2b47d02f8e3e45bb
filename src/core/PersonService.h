#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

// Everything that waits on a person goes through this service, so tests can
// see exactly what was shown and answer from a script.
class PersonService
{
public:
    enum class Icon { None, Information, Exclamation, Stop, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    struct FileDialogRequest
    {
        QString title;
        QString filter;           // "Parameter files (*.VRX)|*.VRX" style pairs
        QString defaultExtension; // without the dot
        QString initialFolder;
        QString initialName;
        bool overwritePrompt = false;
        bool mustExist = false;
    };

    virtual ~PersonService() = default;

    virtual Answer showMessage(const QString &text, const QString &title, Icon icon,
                               Buttons buttons = Buttons::Ok) = 0;
    // Returns false when the person cancels.
    virtual bool inputBox(const QString &prompt, const QString &title, QString &value) = 0;
    // Empty text when the person cancels.
    virtual QString openFileName(const FileDialogRequest &request) = 0;
    virtual QString saveFileName(const FileDialogRequest &request) = 0;

    // The printer set-up dialog for the shared printer; false when cancelled.
    virtual bool printerSetup(QPrinter &printer) = 0;

    virtual bool isCtrlDown() const = 0;
    virtual bool isShiftDown() const = 0;
};
