#pragma once

#include "app/ui/ChildWindow.h"


// Stands for a window of a function this version does not have yet: a small child
// window that says so. It keeps the saved-layout code of the window it stands for, so
// a saved arrangement survives a run with this version.
class NotAvailable : public ChildWindow
{
    Q_OBJECT
public:
    // layoutCode 0: not part of the saved layout.
    NotAvailable(Shell &shell, const QString &function, int layoutCode, QWidget *parent = nullptr);

    QString function() const { return m_function; }
    void applyLayoutRecord(const WindowLayoutRecord &record) override;

    static QString Message(const QString &function);

private:
    QString m_function;
};
