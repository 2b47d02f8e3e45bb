#pragma once

#include <QWidget>

class Shell;
struct WindowLayoutRecord;

// Stands for a window of a function this version does not have yet: a small child
// window that says so. It keeps the saved-layout code of the window it stands for, so
// a saved arrangement survives a run with this version.
class NotAvailable : public QWidget
{
    Q_OBJECT
public:
    // layoutCode 0: not part of the saved layout.
    NotAvailable(Shell &shell, const QString &function, int layoutCode, QWidget *parent = nullptr);

    QString function() const { return m_function; }
    int layoutCode() const { return m_layoutCode; }
    void applyLayoutRecord(const WindowLayoutRecord &record);

    static QString Message(const QString &function);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *frame();

    Shell &m_shell;
    QString m_function;
    int m_layoutCode;
};
