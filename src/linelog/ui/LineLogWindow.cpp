/*
 * Builds the line log window: a parameter field and a kind list that filter a LineLogTable, a
 * table view over it, a count label, and buttons to pause, save, clear and close. The window uses
 * the link's single log through LineLog::of. The table model follows that log, and the window
 * follows the model, redoing the count after each insert or reset. Saving writes the rows the
 * model shows through LineLog::save, so the filter and a pause shape the file.
 */
#include "linelog/ui/LineLogWindow.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "linelog/LineLog.h"
#include "linelog/LineLogTable.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

LineLogWindow::LineLogWindow(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent), m_log(LineLog::of(shell.link(), &shell.state().catalogue))
{
    setObjectName(QStringLiteral("LineLog"));
    setWindowTitle(QStringLiteral("Line log"));

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    auto *parameterLabel = new QLabel(QStringLiteral("P&arameter"), this);
    m_parameter = new QLineEdit(this);
    m_parameter->setObjectName(QStringLiteral("TextParameter"));
    m_parameter->setPlaceholderText(QStringLiteral("all"));
    m_parameter->setMaximumWidth(80);
    parameterLabel->setBuddy(m_parameter);
    auto *kindLabel = new QLabel(QStringLiteral("&Kind"), this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("ComboKind"));
    // The empty data is what setKindFilter takes as every kind.
    m_kind->addItem(QStringLiteral("(all)"), QString());
    // The list takes its kinds from the formatter, so it offers exactly the kinds Kinds() gives.
    for (const QString &kind : LineLogFormat::Kinds())
        m_kind->addItem(kind, kind);
    kindLabel->setBuddy(m_kind);
    filters->addWidget(parameterLabel);
    filters->addWidget(m_parameter);
    filters->addSpacing(12);
    filters->addWidget(kindLabel);
    filters->addWidget(m_kind);
    filters->addSpacing(12);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LblCount"));
    filters->addWidget(m_count, 1);
    layout->addLayout(filters);

    m_table = new LineLogTable(m_log, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("GridLog"));
    m_view->setModel(m_table);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Rows are one text line plus a little space, since word wrap is off.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    // Hex is the last column, so it takes whatever width the others leave.
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(LineLogTable::Time, 90);
    m_view->setColumnWidth(LineLogTable::Direction, 70);
    m_view->setColumnWidth(LineLogTable::Meaning, 300);
    m_view->setColumnWidth(LineLogTable::Printable, 160);
    layout->addWidget(m_view, 1);

    auto *buttons = new QHBoxLayout;
    // Each button is parented to the window, named, wired to its handler and added to the row in
    // call order. The calls below therefore set the buttons' left-to-right order.
    auto makeButton = [this, buttons](const char *name, const QString &caption, void (LineLogWindow::*handler)()) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    m_pause = makeButton("ButtonPause", QStringLiteral("&Pause"), &LineLogWindow::ButtonPause_Click);
    makeButton("ButtonSaveText", QStringLiteral("Save as &text..."), &LineLogWindow::ButtonSaveText_Click);
    makeButton("ButtonSaveJson", QStringLiteral("Save as &JSON lines..."), &LineLogWindow::ButtonSaveJson_Click);
    makeButton("ButtonClear", QStringLiteral("C&lear"), &LineLogWindow::ButtonClear_Click);
    // The stretch pushes Close to the far right, apart from the others.
    buttons->addStretch(1);
    makeButton("ButtonClose", QStringLiteral("&Close"), &LineLogWindow::ButtonClose_Click);
    layout->addLayout(buttons);

    connect(m_parameter, &QLineEdit::textChanged, this, &LineLogWindow::applyFilter);
    // Either control re-applies both filters together.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &LineLogWindow::applyFilter);
    connect(m_table, &QAbstractItemModel::rowsInserted, this, [this] {
        // Follows the newest rows unless the person scrolled back to read.
        QScrollBar *bar = m_view->verticalScrollBar();
        // A view at, or one step short of, its end counts as following.
        if (bar->value() >= bar->maximum() - 1)
            m_view->scrollToBottom();
        showState();
    });
    // A reset comes from a filter change, a pause ending past the cap, or the log being cleared;
    // each one needs the count redone.
    connect(m_table, &QAbstractItemModel::modelReset, this, &LineLogWindow::showState);
    showState();
}

void LineLogWindow::applyFilter()
{
    const QString text = m_parameter->text().trimmed();
    bool ok = false;
    // An empty field fails toInt and gives -1. A negative number such as "-5" also falls back to
    // -1.
    const int parameter = text.toInt(&ok);
    // Text that is no parameter number filters nothing out rather than everything.
    m_table->setParameterFilter(ok && parameter >= 0 ? parameter : -1);
    // Each filter setter rebuilds the rows, so one change here runs two rebuilds.
    m_table->setKindFilter(m_kind->currentData().toString());
    showState();
}

void LineLogWindow::showState()
{
    m_pause->setText(m_table->paused() ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // Rows shown are set against entries still held in memory; entries dropped from the front are
    // not counted.
    QString text = QStringLiteral("%1 of %2 entries").arg(m_table->rowCount()).arg(m_log.entries().size());
    if (m_table->paused())
        text += QStringLiteral("  (paused)");
    m_count->setText(text);
}

void LineLogWindow::ButtonPause_Click()
{
    // Resuming takes at once the entries the log recorded meanwhile.
    m_table->setPaused(!m_table->paused());
    showState();
}

void LineLogWindow::ButtonSaveText_Click()
{
    save(false);
}

void LineLogWindow::ButtonSaveJson_Click()
{
    save(true);
}

void LineLogWindow::save(bool json)
{
    const QString extension = json ? QStringLiteral("jsonl") : QStringLiteral("txt");
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Save line log");
    request.filter = json ? QStringLiteral("JSON lines (*.jsonl)|*.jsonl|All files (*.*)|*.*")
                          : QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    request.defaultExtension = extension;
    request.initialFolder = m_shell.state().settings.ScopeFolder;
    request.initialName = QStringLiteral("linelog.") + extension;
    request.overwritePrompt = true;
    // An empty path means the person cancelled the dialog.
    QString path = m_shell.person().saveFileName(request);
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the form's extension: "run1" becomes "run1.jsonl".
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    // The rows shown are what is saved: the filter and a pause apply.
    const QVector<LineEntry> rows = m_table->shownEntries();
    QString error;
    if (!m_log.save(path, json ? LineLogFile::Form::JsonLines : LineLogFile::Form::Text, &error, &rows)) {
        // The warning shows the path with the platform's separators, then the reason save gave.
        m_shell.person().showMessage(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + error,
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    }
}

void LineLogWindow::ButtonClear_Click()
{
    // Only the log is cleared here. The table is connected to the log's cleared signal and
    // rebuilds from it.
    m_log.clear();
}

void LineLogWindow::ButtonClose_Click()
{
    closeWindow();
}
