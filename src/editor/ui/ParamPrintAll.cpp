/*
 * Prints the parameter list while a "Printing" panel covers the form. The constructor builds the
 * panel hidden. print checks that the drive is online, shows the panel, opens the shell's printer,
 * lays out pages from values fetched through the given reader, paints them and hides the panel
 * again. The caller's busy flag is held set only while values are read, and a print asked while it
 * is already set returns at once.
 */
#include "editor/ui/ParamPrintAll.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Looks.h"
#include "kit/ui/ParameterListPainter.h"
#include "kit/ui/Shell.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTime>
#include <QVBoxLayout>

ParamPrintAll::ParamPrintAll(Shell &shell, QWidget *form) : m_shell(shell), m_form(form)
{
    m_panel = new QFrame(form);
    m_panel->setObjectName(QStringLiteral("BoxWaitPrint"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    Looks::FollowStyle(m_panel, [] {
        return QStringLiteral("QFrame#BoxWaitPrint { background: %1; border: 2px solid #2574c9; border-radius: 6px; }")
            .arg(Looks::Css("#ffffff", "#1f2328"));
    });
    auto *layout = new QVBoxLayout(m_panel);
    auto *text = new QLabel(QStringLiteral("Printing"), m_panel);
    text->setObjectName(QStringLiteral("LblWaitPrint"));
    text->setAlignment(Qt::AlignCenter);
    QFont bold = text->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    text->setFont(bold);
    layout->addWidget(text);
    m_panel->hide();
}

void ParamPrintAll::print(bool &busy, const ParameterReader &read)
{
    if (busy)
        return;
    AppState &state = m_shell.state();
    PersonService &person = m_shell.person();
    if (!state.session.DriveOnline) {
        person.showMessage(QStringLiteral("Drive not online !\nFunction unavailable "), QStringLiteral("ERROR"),
                           PersonService::Icon::Exclamation);
        return;
    }
    m_panel->show();
    m_panel->raise();
    // repaint rather than update, so the panel is drawn now, before the reading and printing below
    // start.
    m_form->repaint();

    QPrinter &printer = m_shell.printer();
    QPainter painter;
    // When the printer cannot start, the panel is hidden before returning so it does not stay over
    // the rows.
    if (!ParameterListPainter::BeginPrinting(painter, printer)) {
        person.showMessage(ParameterListPainter::PrinterFaultText(printer), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
        m_panel->hide();
        return;
    }
    const QLocale locale = QLocale::system();
    ParameterListHeader header;
    header.date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    header.time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    header.driveType = state.captions.DriveType;
    header.serialNumber = state.session.SerialNumber;
    header.firmwareVersion = state.session.FirmwareVersion;

    QVector<PrintedPage> pages;
    {
        // The rollback puts busy back to false when the block ends, even if the layout throws;
        // false is known because a set flag returned early above.
        const QScopedValueRollback<bool> reading(busy, true);
        pages = LayOutParameterList(header, ParameterListPainter::MeasureLineHeights(), state.catalogue, read);
    }
    ParameterListPainter::PaintPages(painter, printer, pages);
    // A failed end and a printer left in its error state both report the printer fault; the panel
    // is hidden in every case.
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error)
        person.showMessage(ParameterListPainter::PrinterFaultText(printer), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
    m_panel->hide();
}
