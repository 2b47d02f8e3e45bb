/*
 * Builds the commissioning report dialog: a list of the pictures held in the shared app state,
 * with a note box and buttons to reorder or remove them, fields for customer, machine and
 * reference file, and a Make button. Every picture edit goes straight into
 * m_shell.state().reportPictures, and showPictures rebuilds the list from it. m_showing stops
 * ListPictures_Change from running while the list is rebuilt. Make stores the typed request,
 * builds the report content from the drive (or, when offline, from a chosen parameter file), then
 * writes the PDF and, if ticked, an HTML file beside it.
 */
#include "report/ui/ReportDialog.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Shell.h"
#include "link/DriveLink.h"
#include "report/print/ReportPdf.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Auto-default is off, so focusing one of these buttons does not make it the dialog's default, and
// Enter in a line edit does not press it. The object name lets findChild locate the widget by
// name.
QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *Box(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}
}

ReportDialog::ReportDialog(Shell &shell, QWidget *parent) : QDialog(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("ReportDialog"));
    setWindowTitle(Caption);

    auto *pictures = new QGroupBox(QStringLiteral("Pictures added to the report"), this);
    m_list = new QListWidget(pictures);
    m_list->setObjectName(QStringLiteral("ListPictures"));
    m_note = Box(pictures, "TxtNote");
    m_note->setPlaceholderText(QStringLiteral("Note on the chosen picture"));
    m_up = Button(pictures, "ButtonUp", QStringLiteral("Move &up"));
    m_down = Button(pictures, "ButtonDown", QStringLiteral("Move &down"));
    m_remove = Button(pictures, "ButtonRemove", QStringLiteral("Re&move"));
    auto *order = new QVBoxLayout;
    order->addWidget(m_up);
    order->addWidget(m_down);
    order->addWidget(m_remove);
    order->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(order);
    auto *pictureLayout = new QVBoxLayout(pictures);
    pictureLayout->addLayout(listRow);
    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(QStringLiteral("&Note:"), pictures));
    noteRow->addWidget(m_note, 1);
    // itemAt(0) is the label added just above. Making it the note box's buddy lets Alt+N focus the
    // box and shows the ampersand as an underlined key.
    qobject_cast<QLabel *>(noteRow->itemAt(0)->widget())->setBuddy(m_note);
    pictureLayout->addLayout(noteRow);

    // Customer and machine start from the request stored in the settings file. The reference box
    // is filled from DefaultReferenceFile instead.
    const ReportRequest remembered = Report::RememberedRequest(m_shell.state().settingsFilePath);
    auto *details = new QGroupBox(QStringLiteral("Report"), this);
    m_customer = Box(details, "TxtCustomer");
    m_customer->setText(remembered.customer);
    m_machine = Box(details, "TxtMachine");
    m_machine->setText(remembered.machine);
    m_reference = Box(details, "TxtReference");
    // Shown with native separators; request() turns them back into forward slashes.
    m_reference->setText(QDir::toNativeSeparators(Report::DefaultReferenceFile(m_shell.state())));
    m_reference->setPlaceholderText(QStringLiteral("none"));
    auto *choose = Button(details, "ButtonReference", QStringLiteral("&Choose..."));
    auto *referenceRow = new QHBoxLayout;
    referenceRow->addWidget(m_reference, 1);
    referenceRow->addWidget(choose);
    m_html = new QCheckBox(QStringLiteral("Also as &HTML file"), details);
    m_html->setObjectName(QStringLiteral("CheckHtml"));
    auto *form = new QFormLayout(details);
    form->addRow(QStringLiteral("&Customer:"), m_customer);
    form->addRow(QStringLiteral("M&achine:"), m_machine);
    // A row of a box and a button gets no buddy from the form: without one the label
    // would show its ampersand instead of underlining the key.
    auto *referenceLabel = new QLabel(QStringLiteral("&Reference file:"), details);
    referenceLabel->setObjectName(QStringLiteral("LblReference"));
    referenceLabel->setBuddy(m_reference);
    form->addRow(referenceLabel, referenceRow);
    // An empty label puts the checkbox in the field column, under the boxes.
    form->addRow(QString(), m_html);
    auto *safety = new QLabel(QStringLiteral("The report only reads the drive: nothing is written to it."), details);
    safety->setObjectName(QStringLiteral("LblWriteSafety"));
    safety->setWordWrap(true);
    form->addRow(safety);

    auto *make = Button(this, "ButtonMake", QStringLiteral("&Make..."));
    auto *close = Button(this, "ButtonClose", QStringLiteral("&Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pictures, 1);
    layout->addWidget(details);
    layout->addLayout(buttons);

    connect(m_up, &QPushButton::clicked, this, &ReportDialog::ButtonUp_Click);
    connect(m_down, &QPushButton::clicked, this, &ReportDialog::ButtonDown_Click);
    connect(m_remove, &QPushButton::clicked, this, &ReportDialog::ButtonRemove_Click);
    connect(choose, &QPushButton::clicked, this, &ReportDialog::ButtonReference_Click);
    // The lambda drops the bool that ButtonMake_Click returns.
    connect(make, &QPushButton::clicked, this, [this] { ButtonMake_Click(); });
    // There is no cancel: picture edits are already in the shared state when Close is pressed.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, &ReportDialog::ListPictures_Change);
    // textEdited fires only for user typing, so the setText in ListPictures_Change does not write
    // a note back into the state.
    connect(m_note, &QLineEdit::textEdited, this, &ReportDialog::TxtNote_Change);
    showPictures(0);
    resize(560, 460);
}

// Rebuilds every row as "n. title - note", e.g. "2. Motor - left side", or "2. Motor" with no
// note. clear() and addItem change the current row, and m_showing keeps those signals from
// reaching ListPictures_Change while the list is half built. The wanted row is clamped to the
// list: after removing row 2 of three pictures, two remain and row 1 is chosen. With no pictures
// the row is -1.
void ReportDialog::showPictures(int current)
{
    m_showing = true;
    m_list->clear();
    const QVector<ReportPicture> &items = m_shell.state().reportPictures.items();
    for (int i = 0; i < items.size(); ++i) {
        const QString note = items[i].note.isEmpty() ? QString() : QStringLiteral(" - ") + items[i].note;
        m_list->addItem(QStringLiteral("%1. %2%3").arg(i + 1).arg(items[i].title, note));
    }
    m_showing = false;
    m_list->setCurrentRow(items.isEmpty() ? -1 : std::clamp(current, 0, int(items.size()) - 1));
    // Called directly because setCurrentRow emits nothing when the row does not change.
    ListPictures_Change();
}

// Enables the controls for the current row: Up is off on the first row, Down is off on the last,
// and everything is off when no row is chosen.
void ReportDialog::ListPictures_Change()
{
    if (m_showing)
        return;
    const int row = m_list->currentRow();
    const bool chosen = row >= 0 && row < m_shell.state().reportPictures.size();
    m_note->setEnabled(chosen);
    m_note->setText(chosen ? m_shell.state().reportPictures.items()[row].note : QString());
    m_remove->setEnabled(chosen);
    m_up->setEnabled(chosen && row > 0);
    m_down->setEnabled(chosen && row + 1 < m_shell.state().reportPictures.size());
}

// Stores the note, then rewrites only the current row's text, so the selection and the note box
// stay as they are. For row -1, m_list->item returns null, so no row text changes.
void ReportDialog::TxtNote_Change()
{
    const int row = m_list->currentRow();
    m_shell.state().reportPictures.setNote(row, m_note->text());
    if (QListWidgetItem *item = m_list->item(row)) {
        const ReportPicture &p = m_shell.state().reportPictures.items()[row];
        item->setText(QStringLiteral("%1. %2%3").arg(row + 1).arg(p.title, p.note.isEmpty() ? QString() : QStringLiteral(" - ") + p.note));
    }
}

// When move reports failure, the list is left untouched. Otherwise the selection follows the moved
// picture.
void ReportDialog::ButtonUp_Click()
{
    const int row = m_list->currentRow();
    if (m_shell.state().reportPictures.move(row, -1))
        showPictures(row - 1);
}

void ReportDialog::ButtonDown_Click()
{
    const int row = m_list->currentRow();
    if (m_shell.state().reportPictures.move(row, +1))
        showPictures(row + 1);
}

// Rebuilding at the same row selects the picture that took the removed one's place, or the new
// last one.
void ReportDialog::ButtonRemove_Click()
{
    const int row = m_list->currentRow();
    m_shell.state().reportPictures.remove(row);
    showPictures(row);
}

void ReportDialog::ButtonReference_Click()
{
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Reference parameter file");
    const QString extension = m_shell.state().settings.ParameterFileExtension;
    // The filter is pairs of "label|pattern", with the extension taken from the settings. A
    // cancelled dialog returns an empty name and leaves the box unchanged.
    request.filter = QStringLiteral("Parameter files (*.%1)|*.%1|All files (*.*)|*.*").arg(extension);
    request.defaultExtension = extension;
    request.initialFolder = m_shell.state().settings.ParamFileDefaultPath;
    request.mustExist = true;
    const QString file = m_shell.person().openFileName(request);
    if (!file.isEmpty())
        m_reference->setText(QDir::toNativeSeparators(file));
}

// Starts from the stored request, so any other fields kept there carry over. Only customer,
// machine and reference file are replaced, each trimmed; an empty reference box gives an empty
// referenceFile.
ReportRequest ReportDialog::request() const
{
    ReportRequest request = Report::RememberedRequest(m_shell.state().settingsFilePath);
    request.customer = m_customer->text().trimmed();
    request.machine = m_machine->text().trimmed();
    request.referenceFile = QDir::fromNativeSeparators(m_reference->text().trimmed());
    return request;
}

bool ReportDialog::ButtonMake_Click()
{
    PersonService &person = m_shell.person();
    AppState &state = m_shell.state();
    const ReportRequest wanted = request();
    // Stored before anything is read, so the typed values are kept even if the report is refused,
    // cancelled or fails.
    Report::RememberRequest(state.settingsFilePath, wanted);

    QString error;
    std::optional<ReportContent> content;
    // Offline, the only route is a parameter file. Any answer but Yes, or a cancelled file choice,
    // ends with false.
    if (!state.session.DriveOnline) {
        const PersonService::Answer answer = person.showMessage(
            Report::OfflineRefusal + QStringLiteral("\n\nMake the report from a parameter file alone?"), QStringLiteral("ERROR"),
            PersonService::Icon::Stop, PersonService::Buttons::YesNo);
        if (answer != PersonService::Answer::Yes)
            return false;
        PersonService::FileDialogRequest fileRequest;
        fileRequest.title = QStringLiteral("Parameter file of the report");
        const QString extension = state.settings.ParameterFileExtension;
        fileRequest.filter = QStringLiteral("Parameter files (*.%1)|*.%1|All files (*.*)|*.*").arg(extension);
        fileRequest.defaultExtension = extension;
        fileRequest.initialFolder = state.settings.ParamFileDefaultPath;
        fileRequest.mustExist = true;
        const QString file = person.openFileName(fileRequest);
        if (file.isEmpty())
            return false;
        content = Report::FromFile(state, file, wanted, m_shell.state().reportPictures.items(), &error);
    } else {
        content = Report::FromDrive(state, m_shell.link(), wanted, m_shell.state().reportPictures.items(), &error);
    }
    // FromFile and FromDrive both return an empty optional and put the reason in error when the
    // content cannot be built.
    if (!content) {
        person.showMessage(error, QStringLiteral("ERROR"), PersonService::Icon::Stop);
        return false;
    }

    PersonService::FileDialogRequest pdfRequest;
    pdfRequest.title = QStringLiteral("Save the report");
    pdfRequest.filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    pdfRequest.defaultExtension = QStringLiteral("pdf");
    pdfRequest.initialFolder = state.settings.ParamFileDefaultPath;
    // The suggested name carries the serial number, e.g. "report-1234.pdf".
    pdfRequest.initialName = QStringLiteral("report-%1.pdf").arg(content->serialNumber);
    pdfRequest.overwritePrompt = true;
    const QString pdf = person.saveFileName(pdfRequest);
    if (pdf.isEmpty())
        return false;
    // The page size comes from the default locale: Letter for US measurement, A4 otherwise.
    if (!ReportOutput::WritePdf(*content, pdf, ReportOutput::PageSizeFor(QLocale()), &error)) {
        person.showMessage(error, QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        return false;
    }
    if (m_html->isChecked()) {
        // The HTML file sits beside the PDF under the same base name, so "/out/report-7.pdf" gives
        // "/out/report-7.html". completeBaseName keeps inner dots: "a.b.pdf" gives "a.b.html".
        const QString html = QFileInfo(pdf).path() + QLatin1Char('/') + QFileInfo(pdf).completeBaseName() + QStringLiteral(".html");
        // A failed HTML write shows a warning and makes the result false; the PDF written just
        // before stays on disk.
        if (!ReportOutput::WriteHtml(*content, html, &error)) {
            person.showMessage(error, QStringLiteral("Warning"), PersonService::Icon::Exclamation);
            return false;
        }
    }
    return true;
}
