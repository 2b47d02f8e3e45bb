/*
 * Declares a Shell for window tests. It keeps menu checks, the alarm light, the drive display and
 * progress in plain members the test reads. It lends out its multi-document area and PDF printer,
 * and it opens windows through factories the test registers by kind.
 */
#pragma once

#include "kit/ui/Shell.h"
#include "views/AlarmLight.h"
#include "views/DriveDisplay.h"

#include <QHash>
#include <QMdiArea>
#include <QPointer>
#include <QPrinter>
#include <QStringList>
#include <functional>

// A stand-in main window for window tests: a real multi-document area, menu
// check marks and the alarm light kept as plain state, windows made by factories
// the test registers.
class TestShell : public Shell
{
public:
    using Factory = std::function<QWidget *(int group)>;

    TestShell(AppState &state, DriveLink &link, PersonService &person);
    ~TestShell() override;

    // Registering a kind again replaces its factory; a window of that kind that is already open
    // stays.
    void registerWindow(WindowKind kind, Factory factory) { m_factories[int(kind)] = std::move(factory); }

    AppState &state() override { return m_state; }
    DriveLink &link() override { return m_link; }
    PersonService &person() override { return m_person; }
    QMdiArea *workspace() override { return &m_area; }

    QWidget *openWindow(WindowKind kind, int group = -1) override;
    void closeWindow(WindowKind kind, int group = -1) override;
    QWidget *findWindow(WindowKind kind, int group = -1) const override;

    void setMenuChecked(ShellMenu item, bool checked) override { m_checks[int(item)] = checked; }
    // An item never set reads as unchecked.
    bool isMenuChecked(ShellMenu item) const override { return m_checks.value(int(item), false); }

    // Each call is counted, also one that sets the same light again.
    void setAlarmLight(AlarmLight light) override { alarmLight = light; ++alarmLightChanges; }
    void setDriveDisplay(const DriveDisplay &display) override { driveDisplay = display; }
    int mainWidthTwips() const override { return mainWidth; }

    // Prints to a PDF file: set outputFileName in the test.
    QPrinter &printer() override { return m_printer; }
    void beginProgress(const QString &title, int total) override;
    void stepProgress() override { ++progressSteps; }
    void endProgress() override { progressOpen = false; }

    // Every title begun so far, in order; steps reset to 0 at each begin, and progressOpen is
    // false after endProgress.
    QStringList progressTitles;
    int progressTotal = 0;
    int progressSteps = 0;
    bool progressOpen = false;

    AlarmLight alarmLight = AlarmLight::Orange;
    int alarmLightChanges = 0;
    DriveDisplay driveDisplay;
    // What mainWidthTwips() returns; a test may change it.
    int mainWidth = 15360;
    QMdiArea &area() { return m_area; }

private:
    // Kind times 1000 plus the group shifted by one, with groups below -1 counted as -1: kind 2
    // with group -1 gives 2000, and with group 3 gives 2004.
    static int key(WindowKind kind, int group) { return int(kind) * 1000 + qMax(group, -1) + 1; }

    AppState &m_state;
    DriveLink &m_link;
    PersonService &m_person;
    QMdiArea m_area;
    QHash<int, Factory> m_factories;
    QHash<int, QPointer<QWidget>> m_open;
    QHash<int, bool> m_checks;
    QPrinter m_printer;
};
