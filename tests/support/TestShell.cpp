#include "TestShell.h"

#include <QMdiSubWindow>

TestShell::TestShell(AppState &state, DriveLink &link, PersonService &person)
    : m_state(state), m_link(link), m_person(person)
{
    m_area.resize(1280, 900);
    m_printer.setOutputFormat(QPrinter::PdfFormat);
}

void TestShell::beginProgress(const QString &title, int total)
{
    progressTitles << title;
    progressTotal = total;
    progressSteps = 0;
    progressOpen = true;
}

TestShell::~TestShell()
{
    // Windows closed earlier deleted themselves and left a null pointer here, which delete
    // ignores.
    for (const QPointer<QWidget> &window : std::as_const(m_open))
        delete window.data();
}

QWidget *TestShell::openWindow(WindowKind kind, int group)
{
    // One window per kind and group: a second open raises the existing one.
    if (QWidget *open = findWindow(kind, group)) {
        open->raise();
        return open;
    }
    const auto factory = m_factories.constFind(int(kind));
    if (factory == m_factories.constEnd())
        return nullptr;
    QWidget *window = (*factory)(group);
    if (!window)
        return nullptr;
    // Closing then destroys the window, so findWindow returns null for it afterwards.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_open[key(kind, group)] = window;
    window->show();
    return window;
}

void TestShell::closeWindow(WindowKind kind, int group)
{
    if (QWidget *window = findWindow(kind, group))
        window->close();
}

QWidget *TestShell::findWindow(WindowKind kind, int group) const
{
    return m_open.value(key(kind, group)).data();
}
