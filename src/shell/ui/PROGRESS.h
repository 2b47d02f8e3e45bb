#pragma once

#include <QWidget>

struct AppState;
class QLabel;
class QProgressBar;

// Progress of a long parameter transfer: title, percentage and a flood bar. The caller
// sets the title and ProgressTotal, loads the window and closes it at the end; each
// transferred parameter is one step.
class PROGRESS : public QWidget
{
    Q_OBJECT
public:
    PROGRESS(AppState &state, QWidget *mainWindow);

    // Counter back to 0, placed over the middle of the main window, shown.
    void Form_Load(const QString &title);
    // One more step: bar and label show counter / ProgressTotal as a percentage.
    void Step();

    int counter() const { return m_counter; }
    QString percentText() const;

private:
    AppState &m_state;
    QWidget *m_mainWindow;
    QLabel *m_title = nullptr;
    QLabel *m_value = nullptr;
    QProgressBar *m_gauge = nullptr;
    int m_counter = 0; // the bar's tag
};
