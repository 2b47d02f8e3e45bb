/*
 * Child window that compares a chosen parameter file with the drive's present parameters and
 * writes ticked file values back into the drive. ButtonOpen_Click picks and remembers the file.
 * compare() rereads both file and drive into m_differences through ParameterComparison, and
 * fillList() rebuilds the tree from m_differences, keeping ticks by parameter number.
 * ButtonWrite_Click hands the ticked writable values to ParameterTransfer::WriteParameters and
 * then compares again. The write button follows the ticks through itemChanged and
 * updateWriteButton.
 */
#include "files/ui/COMPFILE.h"
#include "core/Profile.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "files/ParameterFileChoice.h"
#include "files/ParameterTransfer.h"
#include "kit/ui/ButtonRow.h"
#include "kit/ui/Shell.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace
{
// Form in 1/1440 inch.
constexpr int WidthTwips = 10200;
constexpr int HeightTwips = 6240;
constexpr int Margin = 120;
constexpr int LineHeight = 285;
// Below the two label lines plus a 60-twip gap: 120 + 2·285 + 60 = 750.
constexpr int ListTop = Margin + 2 * LineHeight + 60;
constexpr int ButtonHeight = 375;
constexpr int ButtonWidth = 1650;
constexpr int ButtonGap = 120;
// Laid out from the bottom: ButtonTop = 6240 − 120 − 375 = 5745, CheckTop = 5745 − 60 − 285 =
// 5400, ListHeight = 5400 − 60 − 750 = 4590.
constexpr int ButtonTop = HeightTwips - Margin - ButtonHeight;
constexpr int CheckTop = ButtonTop - 60 - LineHeight;
constexpr int ListHeight = CheckTop - 60 - ListTop;

const QString Caption = QStringLiteral("Compare drive with file");
const QString ErrorTitle = QStringLiteral("ERROR");

// Column order is the index used by setText and the widths table; ColumnCount stays last so it
// equals the six columns.
enum Column { Number, Name, DriveRaw, FileRaw, DriveValue, FileValue, ColumnCount };

// "-" stands for a side that has no raw word, such as a key the file lacks.
QString RawText(std::optional<int> raw)
{
    return raw ? QString::number(*raw) : QStringLiteral("-");
}
} // namespace

COMPFILE::COMPFILE(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("COMPFILE"));
    setWindowTitle(Caption);
    setFixedSize(px(WidthTwips), px(HeightTwips));

    m_file = new QLabel(QStringLiteral("File: none chosen"), this);
    m_file->setObjectName(QStringLiteral("LabelFile"));
    m_file->setGeometry(px(Margin), px(Margin), px(WidthTwips - 2 * Margin), px(LineHeight));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LabelSummary"));
    m_summary->setGeometry(px(Margin), px(Margin + LineHeight), px(WidthTwips - 2 * Margin), px(LineHeight));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListDifferences"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Parameter Name"), QStringLiteral("Drive"),
                             QStringLiteral("File"), QStringLiteral("Drive value"), QStringLiteral("File value")});
    m_list->setGeometry(px(Margin), px(ListTop), px(WidthTwips - 2 * Margin), px(ListHeight));
    // Twips per Column, 9500 in all against an inner width of 9960; the last section stretches
    // over the rest.
    const int widths[ColumnCount] = {900, 3000, 900, 900, 1900, 1900};
    for (int c = 0; c < ColumnCount; ++c)
        m_list->setColumnWidth(c, px(widths[c]));
    m_list->header()->setStretchLastSection(true);
    // fillList blocks the list's signals while it rebuilds, so this follows only the person's
    // ticks.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { updateWriteButton(); });

    m_readOnly = new QCheckBox(QStringLiteral("Show read-only parameters (64..95)"), this);
    m_readOnly->setObjectName(QStringLiteral("CheckReadOnly"));
    // As wide as its text: a click beside the text does not tick it.
    m_readOnly->setGeometry(px(Margin), px(CheckTop), m_readOnly->sizeHint().width(), px(LineHeight));
    // clicked, not toggled: only a click rebuilds the list, showing or hiding the rows of 64..95.
    connect(m_readOnly, &QCheckBox::clicked, this, &COMPFILE::CheckReadOnly_Click);

    const RowButton<COMPFILE> buttons[] = {
        {"ButtonOpen", "&Open file...", &COMPFILE::m_open, &COMPFILE::ButtonOpen_Click},
        {"ButtonCompare", "Co&mpare again", &COMPFILE::m_compare, &COMPFILE::ButtonCompare_Click},
        {"ButtonWrite", "&Write ticked", &COMPFILE::m_write, &COMPFILE::ButtonWrite_Click},
        {"ButtonClose", "&Close", &COMPFILE::m_close, &COMPFILE::ButtonClose_Click},
    };
    MakeButtonRow(this, buttons, Margin, ButtonTop, ButtonWidth, ButtonHeight, ButtonWidth + ButtonGap);
    // Compare again is enabled by compare() once a file is chosen; Write waits for a tick.
    m_compare->setEnabled(false);
    m_write->setEnabled(false);
    m_write->setToolTip(QStringLiteral("Writes the ticked parameters from the file into the drive and stores them"));
}

QSize COMPFILE::sizeHint() const
{
    return {px(WidthTwips), px(HeightTwips)};
}

QVector<int> COMPFILE::listedParameters() const
{
    QVector<int> parameters;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        parameters.append(m_list->topLevelItem(i)->data(Number, Qt::UserRole).toInt());
    return parameters;
}

// Linear search by the number kept in UserRole; nullptr when the parameter has no row (it agrees,
// or it is a hidden read-only one).
QTreeWidgetItem *COMPFILE::itemOf(int parameter) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(Number, Qt::UserRole).toInt() == parameter)
            return item;
    }
    return nullptr;
}

QVector<int> COMPFILE::tickedParameters() const
{
    QVector<int> ticked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Only checkable rows count, so a row made read-only never contributes a stale check
        // state.
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(Number) == Qt::Checked)
            ticked.append(item->data(Number, Qt::UserRole).toInt());
    }
    return ticked;
}

void COMPFILE::ButtonOpen_Click()
{
    AppState &state = m_shell.state();
    // Built only for its online check; nothing is transferred here.
    ParameterTransfer transfer(state, m_shell.link(), m_shell.person());
    // The comparison reads the drive: refused at once when it is not online.
    if (!transfer.CanSaveParameters())
        return;
    const QString extension = state.settings.ParameterFileExtension;
    PersonService::FileDialogRequest request =
        ParameterFileChoice::Request(state, Caption, ParameterFileChoice::Filter(extension), extension);
    request.mustExist = true;
    const QString path = m_shell.person().openFileName(request);
    // A cancelled or non-absolute answer returns here, leaving the previous file and list shown.
    if (!ParameterFileChoice::Remember(state, path))
        return;
    m_fileName = path;
    m_fileTitle = QFileInfo(path).fileName();
    m_file->setText(QStringLiteral("File: ") + QDir::toNativeSeparators(path));
    compare();
}

void COMPFILE::ButtonCompare_Click()
{
    if (m_fileName.isEmpty())
        return;
    ParameterTransfer transfer(m_shell.state(), m_shell.link(), m_shell.person());
    if (!transfer.CanSaveParameters())
        return;
    compare();
}

void COMPFILE::compare()
{
    AppState &state = m_shell.state();
    // Reset first so that after a failed read the list comes out empty and m_compared stays false,
    // keeping fillList from overwriting the failure summary.
    m_differences.clear();
    m_compared = false;
    // Enabled even when this comparison fails, so the same file can be tried again.
    m_compare->setEnabled(true);

    // The file is read again each time: it may have been edited in the meantime.
    const Profile::FileBytes read = Profile::ReadFileBytes(m_fileName);
    if (!read.bytes) {
        m_shell.person().showMessage(QDir::toNativeSeparators(m_fileName) + QStringLiteral(": ") + read.error,
                                     QStringLiteral(" ERROR "), PersonService::Icon::Exclamation);
        m_summary->setText(QStringLiteral("The file cannot be read."));
        fillList();
        return;
    }
    const ParameterComparison::Words file = ParameterComparison::FileWords(*read.bytes);

    // The progress window gets the save's total of 95 steps.
    m_shell.beginProgress(QStringLiteral("Read Drive parameters to compare with ") + m_fileTitle,
                          ParameterTransfer::SaveProgressTotal);
    // Empty when the drive did not deliver its parameters.
    const std::optional<ParameterComparison::Words> drive = ParameterComparison::ReadDrive(state, m_shell.link());
    m_shell.endProgress();
    if (!drive) {
        m_shell.person().showMessage(QStringLiteral("Error during parameter reading"), ErrorTitle,
                                     PersonService::Icon::Exclamation);
        m_summary->setText(QStringLiteral("The drive did not answer: nothing compared."));
        fillList();
        return;
    }
    m_differences = ParameterComparison::Differences(*drive, file, state.catalogue);
    m_compared = true;
    fillList();
}

void COMPFILE::fillList()
{
    // Ticks are taken before the clear, so a rebuild keeps them: parameter 12 ticked before
    // toggling the read-only box is ticked again if it is still listed.
    const QVector<int> ticked = tickedParameters();
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    int writable = 0;
    int readOnly = 0;
    for (const ParameterComparison::Difference &d : std::as_const(m_differences)) {
        // Counted before the filter, so the summary includes read-only differences even when their
        // rows are hidden.
        const bool shownOnly = d.parameter >= ParameterFile::RecalledCount;
        (shownOnly ? readOnly : writable) += 1;
        if (shownOnly && !m_readOnly->isChecked())
            continue;
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(Number, QString::number(d.parameter));
        item->setData(Number, Qt::UserRole, d.parameter);
        item->setText(Name, d.name);
        item->setText(DriveRaw, RawText(d.driveRaw));
        item->setText(FileRaw, RawText(d.fileRaw));
        item->setText(DriveValue, d.driveValue);
        // "not in file" only when there is neither a file raw word nor a file value text.
        item->setText(FileValue, d.fileValue.isEmpty() && !d.fileRaw ? QStringLiteral("not in file") : d.fileValue);
        for (int c : {Number, DriveRaw, FileRaw})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Only writable rows get a box; the others are greyed, with a tooltip telling status
        // parameters from ones the file lacks.
        if (d.writable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Number, ticked.contains(d.parameter) ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setForeground(Number, palette().brush(QPalette::Disabled, QPalette::Text));
            item->setToolTip(Number, d.parameter >= ParameterFile::RecalledCount
                                         ? QStringLiteral("Status and identity: never written from a file")
                                         : QStringLiteral("The file has no value for it"));
        }
    }
    // Only after a successful comparison; a failed one keeps the text compare() set.
    if (m_compared) {
        if (writable == 0 && readOnly == 0)
            m_summary->setText(QStringLiteral("The drive and the file agree in parameters 0..95."));
        else
            m_summary->setText(QStringLiteral("%1 parameter(s) of 0..63 differ; %2 of 64..95 (read-only) differ.")
                                   .arg(writable)
                                   .arg(readOnly));
    }
    updateWriteButton();
}

void COMPFILE::updateWriteButton()
{
    m_write->setEnabled(!tickedParameters().isEmpty());
}

void COMPFILE::CheckReadOnly_Click()
{
    fillList();
}

void COMPFILE::ButtonWrite_Click()
{
    AppState &state = m_shell.state();
    PersonService &person = m_shell.person();
    const QVector<int> ticked = tickedParameters();
    QMap<int, int> values;
    for (const ParameterComparison::Difference &d : std::as_const(m_differences)) {
        // Keyed by parameter number, so each ticked difference is written once, in ascending
        // order.
        if (d.writable && ticked.contains(d.parameter))
            values.insert(d.parameter, *d.fileRaw);
    }
    // Nothing ticked: no question is asked and the drive is not checked.
    if (values.isEmpty())
        return;

    ParameterTransfer transfer(state, m_shell.link(), person);
    // Refused when the drive is offline or its torque is enabled; the refusal is shown by the
    // call.
    if (!transfer.CanRecallParameters())
        return;
    // The drive stores its whole memory at once: what differs and is not ticked is
    // stored with the written values.
    const QString question = QStringLiteral("Write %1 parameter(s) from %2 into the drive and store them?\n\n"
                                            "The drive stores all its present values at once: parameters that "
                                            "differ from the file but are not ticked are stored as the drive "
                                            "holds them now.")
                                 .arg(values.size())
                                 .arg(m_fileTitle);
    if (person.showMessage(question, Caption, PersonService::Icon::Question, PersonService::Buttons::YesNo)
        != PersonService::Answer::Yes)
        return;

    // The transfer is the connections' context object, so they end with it when this method
    // returns; each signal is forwarded to the shell's progress window with the recall's 127
    // steps.
    connect(&transfer, &ParameterTransfer::progressOpened, &transfer, [this](const QString &title) {
        m_shell.beginProgress(title, ParameterTransfer::RecallProgressTotal);
    });
    connect(&transfer, &ParameterTransfer::progressStep, &transfer, [this] { m_shell.stepProgress(); });
    connect(&transfer, &ParameterTransfer::progressClosed, &transfer, [this] { m_shell.endProgress(); });
    // The outcome is not checked: the comparison below shows whatever the drive now holds.
    transfer.WriteParameters(m_fileTitle, values);
    // What is left to compare after the writes.
    {
        // Cleared with signals blocked before compare(), so fillList finds no ticks and none carry
        // over into the new comparison.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
    }
    compare();
}

void COMPFILE::ButtonClose_Click()
{
    // The comparison, the file name and the ticks go with the window.
    closeWindow();
}
