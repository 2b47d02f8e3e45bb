#pragma once

#include "core/PersonService.h"

#include <QList>
#include <QQueue>
#include <functional>

// Records every message and dialog, and answers from a script (Ok / the first
// button by default), so tests can check exact texts, titles and icons.
class ScriptedPersonService : public PersonService
{
public:
    struct Shown
    {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
    };

    QList<Shown> messages;
    QQueue<Answer> answers;          // next answers to message boxes
    QQueue<QString> inputAnswers;    // next input box values (empty queue: cancel)
    QQueue<QString> fileAnswers;     // next file dialog results (empty queue: cancel)
    QList<FileDialogRequest> fileRequests;
    bool ctrlDown = false;
    bool shiftDown = false;

    Answer showMessage(const QString &text, const QString &title, Icon icon, Buttons buttons) override
    {
        messages.append({text, title, icon, buttons});
        if (!answers.isEmpty())
            return answers.dequeue();
        switch (buttons) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::Yes;
        }
        return Answer::Ok;
    }

    bool inputBox(const QString &prompt, const QString &title, QString &value) override
    {
        messages.append({prompt, title, Icon::None, Buttons::OkCancel});
        if (inputAnswers.isEmpty())
            return false;
        value = inputAnswers.dequeue();
        return true;
    }

    QString openFileName(const FileDialogRequest &request) override { return nextFile(request); }
    QString saveFileName(const FileDialogRequest &request) override { return nextFile(request); }

    // A scripted printer set-up applies printerSetupResult (for example a PDF file
    // name) and answers printerSetupAccepted.
    std::function<void(QPrinter &)> printerSetupResult;
    bool printerSetupAccepted = true;
    int printerSetups = 0;
    bool printerSetup(QPrinter &printer) override
    {
        ++printerSetups;
        if (printerSetupResult)
            printerSetupResult(printer);
        return printerSetupAccepted;
    }

    bool isCtrlDown() const override { return ctrlDown; }
    bool isShiftDown() const override { return shiftDown; }

    QStringList texts() const
    {
        QStringList list;
        for (const Shown &m : messages)
            list << m.text;
        return list;
    }

private:
    QString nextFile(const FileDialogRequest &request)
    {
        fileRequests.append(request);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
};
