/*
 * MakeReport checks its arguments, builds a report request from the remembered one plus the
 * command line's fields, and then builds the report content one of two ways: from a parameter file
 * without touching the drive, or from the connected drive with retries. A bad reference file is
 * refused before the drive is read. When the drive is used and no reference was named, the default
 * reference is checked after connecting. The PDF is written first, then the HTML when asked for. A
 * summary of parameters, differences and values not stored follows, as JSON or as text.
 */
#include "cli/ReportCommand.h"

#include "app/DriveIdentity.h"
#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "report/print/ReportPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLocale>

namespace VantorCtl
{
int MakeReport(Session &s, const CommandLine &line)
{
    // Exactly one positional argument, the PDF path; none or two is a usage error.
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("report: name one PDF file, e.g. report DRIVE.pdf")};
    // A plain QCoreApplication casts to null here, so the command stops before any file or drive
    // work.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw UsageError{QStringLiteral("report: needs the graphical application object (fonts)")};
    // Paths are made absolute now, against the current folder, so messages and JSON name the full
    // path.
    const QString pdf = QFileInfo(line.positional[0]).absoluteFilePath();
    const QString html = line.has(QStringLiteral("html")) ? QFileInfo(line.value(QStringLiteral("html"))).absoluteFilePath() : QString();
    const QString fromFile = line.has(QStringLiteral("from-file")) ? QFileInfo(line.value(QStringLiteral("from-file"))).absoluteFilePath()
                                                                  : QString();

    // Each option below replaces only the field it names; the rest stay as RememberedRequest gave
    // them.
    ReportRequest request = Report::RememberedRequest(s.state().settingsFilePath);
    if (line.has(QStringLiteral("customer")))
        request.customer = line.value(QStringLiteral("customer"));
    if (line.has(QStringLiteral("machine")))
        request.machine = line.value(QStringLiteral("machine"));
    if (line.has(QStringLiteral("engineer")))
        request.engineer = line.value(QStringLiteral("engineer"));
    if (line.has(QStringLiteral("reference")))
        request.referenceFile = QFileInfo(line.value(QStringLiteral("reference"))).absoluteFilePath();

    QString error;
    // A reference that cannot be compared with is a bad file, said before the drive is read.
    const auto badReference = [&] {
        // The lambda reads request by reference, so each call checks the referenceFile it holds at
        // that moment. It runs once before connecting and once after a default is filled in. An
        // empty reference is never bad.
        return !request.referenceFile.isEmpty() && !Report::ReadReference(request.referenceFile, &error);
    };
    if (badReference()) {
        s.person().note(error);
        return BadFile;
    }

    std::optional<ReportContent> content;
    if (!fromFile.isEmpty()) {
        // No drive: the catalogue of the drive last connected, the values of the file.
        LoadSettings(s.state());
        LoadCatalogueForIdentity(s.state());
        content = Report::FromFile(s.state(), fromFile, request, {}, &error);
        if (!content) {
            s.person().note(error);
            return BadFile;
        }
    } else {
        // A nonzero status from connect is already explained to the person and becomes the exit
        // code.
        if (const int status = s.connect())
            return status;
        if (request.referenceFile.isEmpty()) {
            // Only when reading the drive and no reference was named. The default is checked like
            // a named one, so an unreadable default fails as a bad file too.
            request.referenceFile = Report::DefaultReferenceFile(s.state());
            if (badReference()) {
                s.person().note(error);
                return BadFile;
            }
        }
        // Each attempt assigns content and tests whether it holds a value. When every try fails,
        // failure turns a drive gone offline into DriveOffline and any other failure into
        // OperationFailed.
        if (!s.retried([&] { return bool(content = Report::FromDrive(s.state(), s.link(), request, {}, &error)); }))
            return s.failure(error);
    }

    // The page size follows the default locale.
    if (!ReportOutput::WritePdf(*content, pdf, ReportOutput::PageSizeFor(QLocale()), &error)) {
        s.person().note(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(pdf), error));
        return BadFile;
    }
    // The HTML is only tried once the PDF is written, so an HTML failure leaves the PDF on disk
    // but still returns BadFile.
    if (!html.isEmpty() && !ReportOutput::WriteHtml(*content, html, &error)) {
        s.person().note(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(html), error));
        return BadFile;
    }
    // Rows are summed over all groups; groups of 3 and 5 rows report 8 parameters.
    int rows = 0;
    for (const ReportGroup &group : content->groups)
        rows += int(group.rows.size());
    if (s.json()) {
        QJsonObject result{{QStringLiteral("pdf"), QDir::toNativeSeparators(pdf)},
                           {QStringLiteral("parameters"), rows},
                           {QStringLiteral("differences"), content->differenceCount},
                           {QStringLiteral("notStored"), content->notStoredCount}};
        // The html key appears only when --html was given.
        if (!html.isEmpty())
            result.insert(QStringLiteral("html"), QDir::toNativeSeparators(html));
        PrintJson(result);
    } else {
        Print(QStringLiteral("Report of %1 parameters written to %2%3\n")
                  .arg(rows)
                  .arg(QDir::toNativeSeparators(pdf), html.isEmpty() ? QString() : QStringLiteral(" and ") + QDir::toNativeSeparators(html)));
    }
    return Success;
}
}
