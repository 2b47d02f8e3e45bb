/*
 * Provides PersonService's dialogs with Qt widgets: message boxes, a text input box, open and save
 * file dialogs, printer set-up and keyboard-modifier queries. Each dialog is parented to
 * dialogParent(), the active modal widget or else the active window, so it stacks above whatever
 * the user is working in. Message boxes are PlacedMessageBox objects, which widen their text to
 * fit the title and move below the top of the main window's MDI work area each time they are
 * shown. Filters in "description|patterns|…" form are turned into Qt name filters by NameFilters
 * before a file dialog runs.
 */
#include "shell/ui/QtPersonService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace
{
// None and any unlisted value give NoIcon.
QMessageBox::Icon ToQtIcon(PersonService::Icon icon)
{
    switch (icon) {
    case PersonService::Icon::Information:
        return QMessageBox::Information;
    case PersonService::Icon::Exclamation:
        return QMessageBox::Warning;
    case PersonService::Icon::Stop:
        return QMessageBox::Critical;
    case PersonService::Icon::Question:
        return QMessageBox::Question;
    case PersonService::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A message box that shows its whole title and keeps out of the middle of the main
// window's work area, where the drive picture stands.
class PlacedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        holdTitleWidth();
        QMessageBox::showEvent(event);
        place();
    }

private:
    // The box sizes itself to its text whenever it is laid out again: when shown, and
    // again, with a layout made anew, when the desktop's style or font changes while it
    // is up. Its text, kept as wide as the title asks, keeps the title whole every time.
    void holdTitleWidth()
    {
        QLabel *label = nullptr;
        // Finds the label that holds the box's main text; when several match, the last one wins.
        for (QLabel *candidate : findChildren<QLabel *>())
            if (candidate->text() == text())
                label = candidate;
        if (!label || !layout())
            return;
        // The old minimum is cleared first, or it would inflate totalMinimumSize and the result
        // would grow on every show.
        label->setMinimumWidth(0);
        // beside is the minimum width of everything except the label. For a 500 px title with a
        // 300 px layout minimum and a 200 px label, beside is 100 and the label's minimum becomes
        // 400.
        const int beside = layout()->totalMinimumSize().width() - label->minimumSizeHint().width();
        label->setMinimumWidth(qMax(0, titleWidth() - beside));
    }

    // The title in a bold caption font, beside the window's icon and three title buttons.
    int titleWidth() const
    {
        QFont caption = font();
        caption.setBold(true);
        const QFontMetrics metrics(caption);
        // A title button is taken as the larger of the style's title-bar height and the caption
        // height plus 8, and five of them are added to the text width.
        const int button = qMax(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), metrics.height() + 8);
        return metrics.horizontalAdvance(windowTitle()) + 5 * button;
    }

    void place()
    {
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        auto *area = owner ? owner->findChild<QMdiArea *>() : nullptr;
        // Without a visible MDI area the box keeps Qt's own placement.
        if (!area || !area->isVisible())
            return;
        const QRect work(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        const QRect frame = frameGeometry();
        // Centred across the work area, a line below its top.
        QPoint corner(work.center().x() - frame.width() / 2, work.top() + fontMetrics().height());
        if (const QScreen *screen = owner->screen()) {
            const QRect available = screen->availableGeometry();
            // The qMax guards keep qBound's upper limit at or above its lower one, so a box wider
            // or taller than the screen is pinned to the available area's left or top edge.
            corner.setX(qBound(available.left(), corner.x(), qMax(available.left(), available.right() - frame.width())));
            corner.setY(qBound(available.top(), corner.y(), qMax(available.top(), available.bottom() - frame.height())));
        }
        move(corner);
    }
};

// Patterns of one filter entry, separated by ";" or blanks.
QStringList Patterns(const QString &text)
{
    // "*.vrx; *.txt" gives "*.vrx" and "*.txt"; runs of separators produce no empty entries.
    return text.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
}
}

QWidget *QtPersonService::dialogParent()
{
    if (QWidget *active = QApplication::activeModalWidget())
        return active;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return nullptr;
}

std::unique_ptr<QMessageBox> QtPersonService::MessageBox(const QString &text, const QString &title, Icon icon,
                                                         Buttons buttons, QWidget *parent)
{
    // The box is created without buttons and then given exactly the standard set that buttons
    // names.
    auto box = std::make_unique<PlacedMessageBox>(ToQtIcon(icon), title, text, QMessageBox::NoButton, parent);
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    return box;
}

PersonService::Answer QtPersonService::showMessage(const QString &text, const QString &title, Icon icon,
                                                   Buttons buttons)
{
    const std::unique_ptr<QMessageBox> box = MessageBox(text, title, icon, buttons, dialogParent());
    // exec() returns the standard button that was clicked.
    switch (box->exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        break;
    }
    // Escape or the close box: the box's own way out.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

bool QtPersonService::inputBox(const QString &prompt, const QString &title, QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal, value, &ok);
    // On cancel the caller's value is left as it was.
    if (ok)
        value = text;
    return ok;
}

QStringList QtPersonService::NameFilters(const QString &filter)
{
    QStringList result;
    // The parts alternate description and patterns. "Parameter files (*.VRX)|*.VRX" becomes
    // "Parameter files (*.VRX *.vrx)": the upper-case copy is skipped as a duplicate, and the old
    // bracket list is replaced.
    const QStringList parts = filter.split(u'|');
    // With an odd count the last description has no patterns and is handled by the empty case
    // below.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QStringList patterns = i + 1 < parts.size() ? Patterns(parts[i + 1]) : QStringList();
        QStringList expanded;
        for (const QString &pattern : patterns) {
            expanded << pattern;
            for (const QString &other : {pattern.toLower(), pattern.toUpper()}) {
                if (!expanded.contains(other))
                    expanded << other;
            }
        }
        // An entry without patterns is kept as its bare description, and dropped when that is
        // empty too.
        if (expanded.isEmpty()) {
            if (!description.isEmpty())
                result << description;
            continue;
        }
        // "Parameter files (*.VRX)": the description's own pattern list gives way to ours.
        QString shown = description;
        static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        shown.remove(trailingPatterns);
        // A description that was only a bracketed list is replaced by the original patterns.
        if (shown.isEmpty())
            shown = patterns.join(u' ');
        result << shown + QStringLiteral(" (") + expanded.join(u' ') + u')';
    }
    return result;
}

QString QtPersonService::fileDialog(const FileDialogRequest &request, bool save)
{
    QFileDialog dialog(dialogParent(), request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    // The starting folder is used only if it exists as a directory.
    if (!request.initialFolder.isEmpty() && QFileInfo(request.initialFolder).isDir())
        dialog.setDirectory(request.initialFolder);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    // On Windows the path comes back with backslashes.
    return files.isEmpty() ? QString() : QDir::toNativeSeparators(files.first());
}

QString QtPersonService::openFileName(const FileDialogRequest &request)
{
    return fileDialog(request, false);
}

QString QtPersonService::saveFileName(const FileDialogRequest &request)
{
    return fileDialog(request, true);
}

bool QtPersonService::isCtrlDown() const
{
    // Reads the keyboard state now, not the state recorded with the last input event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool QtPersonService::isShiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool QtPersonService::printerSetup(QPrinter &printer)
{
    QPrintDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(QStringLiteral("Printer setup"));
    // Set-up only: the choice is kept for the next print, nothing is printed now.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}
