// The download window end to end: the real serial port on the simulator's
// pseudo-terminal, a HEX file made by objcopy transferred into the drive's
// loader and compared, a changed block and a refused acknowledge injected from
// the simulator's control channel, and the restart when the window closes.
#include "Controls.h"
#include "ProgramImage.h"
#include "PtyWorld.h"
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "download/ui/Monitor.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"
#include "report/ReportContent.h"
#include "shell/ui/WindowTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ProgramImage;

namespace
{
struct DownloadWorld : PtyShellWorld
{
    using PtyShellWorld::PtyShellWorld;
    QPointer<Monitor> window;

    bool start()
    {
        shell.registerWindow(WindowKind::Download, [this](int) { return new Monitor(shell, WindowRowOf(WindowKind::Download)); });
        return startOnline();
    }
    bool open()
    {
        window = qobject_cast<Monitor *>(shell.openWindow(WindowKind::Download));
        return window && window->Form_Load();
    }
    QString run(const char *button)
    {
        QTest::mouseClick(Child<QPushButton>(window, QString::fromLatin1(button)), Qt::LeftButton);
        return window->statusText();
    }
    // Program memory of axis 1 from the simulator, 256 bytes a request.
    QByteArray peek(int from, int size)
    {
        QByteArray bytes;
        for (int at = from; at < from + size; at += 256) {
            const QString reply = sim.command(QStringLiteral("peek 1 %1 %2").arg(at).arg(qMin(256, from + size - at)));
            bytes += QByteArray::fromHex(reply.section(u' ', 3).toLatin1());
        }
        return bytes;
    }
};
} // namespace

class tst_download_e2e : public QObject
{
    Q_OBJECT

private slots:
    void transferCompareAndFaults();
    void refusedAcknowledgeStops();
    void blockRepliesEndingWithEtx();
};

void tst_download_e2e::transferCompareAndFaults()
{
    DownloadWorld w;
    QVERIFY2(w.start(), qPrintable(w.sim.errorOutput()));
    // 16 KiB from 0: every block up to and over the hardware word of block 127.
    QByteArray image = Pattern(16 * 1024, 21);
    Stamp(image, 2020);
    const QString binary = w.folder.filePath(QStringLiteral("prog.bin"));
    const QString hex = w.folder.filePath(QStringLiteral("prog.hex"));
    QVERIFY(WriteFile(binary, image));
    const QString failure = Objcopy(binary, hex);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QVERIFY(w.open());
    QCOMPARE(w.sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 0"));
    QCOMPARE(Child<QLabel>(w.window, QStringLiteral("BoxMonitorVersion"))->text(), QStringLiteral("Monitor version : 520"));
    Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->setText(hex);
    QCOMPARE(w.run("ButtonTransfer"), QStringLiteral("Transfer successfully ended"));
    QCOMPARE(w.sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 128"));
    QVERIFY(w.peek(0, image.size()) == image);
    QCOMPARE(w.peek(image.size(), 256), QByteArray(256, char(0xFF)));
    QCOMPARE(w.run("ButtonCompare"), QStringLiteral("Comparison successfully ended"));
    QVERIFY(w.person.messages.isEmpty());

    QCOMPARE(w.sim.command(QStringLiteral("corrupt-block 77")), QStringLiteral("OK corrupt-block 77"));
    QCOMPARE(w.run("ButtonCompare"), QStringLiteral("Compare aborted, error in comparison of bloc 77"));

    // Closing restarts the drive into its program, which answers again.
    w.window->close();
    QTRY_VERIFY(!w.window);
    QVERIFY(w.sim.command(QStringLiteral("loader 1")).startsWith(QStringLiteral("LOADER 1 off")));
    QVERIFY(!w.state.flags.DownloadInProgress);
    QTRY_VERIFY_WITH_TIMEOUT((w.link.ConnectDrive(), w.state.session.DriveOnline), 5000);
    // The hardware version the checks read now heads the commissioning report.
    QString error;
    const std::optional<ReportContent> report = Report::FromDrive(w.state, w.link, {}, {}, &error);
    QVERIFY2(report, qPrintable(error));
    QCOMPARE(report->hardware, QStringLiteral("210"));
}

void tst_download_e2e::refusedAcknowledgeStops()
{
    DownloadWorld w;
    QVERIFY2(w.start(), qPrintable(w.sim.errorOutput()));
    QByteArray image = Pattern(0x2400, 22);
    Stamp(image, 2020);
    const QString binary = w.folder.filePath(QStringLiteral("p.bin"));
    const QString hex = w.folder.filePath(QStringLiteral("p.hex"));
    QVERIFY(WriteFile(binary, image));
    QVERIFY(Objcopy(binary, hex).isEmpty());

    QVERIFY(w.open());
    // The last frame: its acknowledge is awaited 5 s (a middle one 30 s).
    QCOMPARE(w.sim.command(QStringLiteral("noack 72")), QStringLiteral("OK noack 72"));
    Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->setText(hex);
    QCOMPARE(w.run("ButtonTransfer"), QStringLiteral("Tansfer aborted, no ACK !"));
    QCOMPARE(w.sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 71"));
    QVERIFY(w.run("ButtonCompare") != QStringLiteral("Comparison successfully ended"));
}

// A drive that closes its block replies with ETX: the compatibility checks and the
// comparison read them like any other.
void tst_download_e2e::blockRepliesEndingWithEtx()
{
    DownloadWorld w({QStringLiteral("--block-reply-etx")});
    QVERIFY2(w.start(), qPrintable(w.sim.errorOutput()));
    QByteArray image = Pattern(0x2400, 23);
    Stamp(image, 2020);
    const QString binary = w.folder.filePath(QStringLiteral("e.bin"));
    const QString hex = w.folder.filePath(QStringLiteral("e.hex"));
    QVERIFY(WriteFile(binary, image));
    QVERIFY(Objcopy(binary, hex).isEmpty());

    QVERIFY(w.open());
    Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->setText(hex);
    QCOMPARE(w.run("ButtonTransfer"), QStringLiteral("Transfer successfully ended"));
    QVERIFY(w.peek(0, image.size()) == image);
    QCOMPARE(w.run("ButtonCompare"), QStringLiteral("Comparison successfully ended"));
    QCOMPARE(w.sim.command(QStringLiteral("corrupt-block 3")), QStringLiteral("OK corrupt-block 3"));
    QCOMPARE(w.run("ButtonCompare"), QStringLiteral("Compare aborted, error in comparison of bloc 3"));
    QVERIFY(w.person.messages.isEmpty());
}

QTEST_MAIN(tst_download_e2e)
#include "tst_download_e2e.moc"
