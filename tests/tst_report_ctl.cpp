// vantorctl report on the simulator behind a real pseudo-terminal: the PDF and the
// HTML file written, the reference file's difference marked, the remembered customer
// used, an offline drive refused and the parameter-file-only report marked, formatted
// as the drive is; a reference that cannot be used is a bad file.
#include "CtlProcess.h"
#include "FileBytes.h"
#include "PdfText.h"
#include "SimProcess.h"
#include "core/Profile.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
struct Ctl
{
    SimProcess sim;
    QTemporaryDir folder;
    QString settings = folder.filePath(u"Kestrix.wui"_s);

    bool start()
    {
        return sim.start() && Profile::WriteText(settings, u"SERIAL LINK"_s, u"DEVICE"_s, sim.devicePath());
    }
    QString path(const QString &name) const { return folder.filePath(name); }
    CtlResult run(const QStringList &arguments) const { return RunCtl(settings, arguments, 120000); }
};
}

class TestReportCtl : public QObject
{
    Q_OBJECT

private slots:
    void reportOfTheDrive()
    {
        Ctl ctl;
        QVERIFY(ctl.start());
        QVERIFY(Profile::WriteText(ctl.settings, u"REPORT"_s, u"CUSTOMER"_s, u"Remembered Customer"_s));
        const QString reference = ctl.path(u"REF.VRX"_s);
        QCOMPARE(ctl.run({u"save"_s, reference}).code, 0);
        QCOMPARE(ctl.run({u"write"_s, u"21=7"_s}).code, 0);

        const QString pdf = ctl.path(u"report.pdf"_s);
        const QString html = ctl.path(u"report.html"_s);
        const CtlResult result = ctl.run({u"--json"_s, u"report"_s, pdf, u"--html"_s, html, u"--reference"_s, reference,
                                          u"--machine"_s, u"Line 3"_s});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QCOMPARE(result.json().value(u"differences"_s).toInt(), 1);
        QVERIFY(result.json().value(u"parameters"_s).toInt() > 96);
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(u"Commissioning report"_s));
        QVERIFY(text.contains(u"Remembered Customer"_s));
        QVERIFY(text.contains(u"Line 3"_s));
        QVERIFY(text.contains(QRegularExpression(u"^\\s*21\\s.*\\s7\\s+differs"_s, QRegularExpression::MultilineOption)));
        QVERIFY(QFileInfo(html).size() > 1000);
    }

    void offlineRefusedAndFileOnly()
    {
        Ctl ctl;
        QVERIFY(ctl.start());
        const QString saved = ctl.path(u"DRIVE.VRX"_s);
        QCOMPARE(ctl.run({u"save"_s, saved}).code, 0);
        ctl.sim.stop();

        const QString pdf = ctl.path(u"offline.pdf"_s);
        const CtlResult refused = ctl.run({u"--retries"_s, u"0"_s, u"report"_s, pdf});
        QCOMPARE(refused.code, 3);
        QVERIFY(!refused.err.isEmpty());
        QVERIFY(!QFileInfo::exists(pdf));

        const CtlResult fileOnly = ctl.run({u"report"_s, pdf, u"--from-file"_s, saved});
        QVERIFY2(fileOnly.code == 0, qPrintable(fileOnly.err));
        QVERIFY(PdfText(pdf).simplified().contains(u"Made from a parameter file alone"_s));
    }

    // A parameter file's words in the units the identified drive shows them in (what
    // "read" prints), not as raw words: the currents follow the file's 86.
    void fromFileFormatsAsTheDrive()
    {
        Ctl ctl;
        QVERIFY(ctl.start());
        const QString saved = ctl.path(u"DRIVE.VRX"_s);
        QCOMPARE(ctl.run({u"save"_s, saved}).code, 0);
        const CtlResult read = ctl.run({u"--json"_s, u"read"_s, u"4"_s});
        QCOMPARE(read.code, 0);
        const QJsonObject current = read.json().value(u"parameters"_s).toArray().at(0).toObject();
        const QString shown = current.value(u"text"_s).toString(); // "7.5 Arms"
        QVERIFY2(shown.endsWith(u"Arms"_s), qPrintable(shown));
        ctl.sim.stop();

        const QString pdf = ctl.path(u"file.pdf"_s);
        const CtlResult fileOnly = ctl.run({u"report"_s, pdf, u"--from-file"_s, saved});
        QVERIFY2(fileOnly.code == 0, qPrintable(fileOnly.err));
        // The same amperes (the report gives them its own number of decimals) and the raw word.
        const QRegularExpression row(u"^\\s*4\\s+Nominal motor current\\s+(\\S+)\\s+Arms\\s+%1\\s"_s.arg(
                                         current.value(u"raw"_s).toInt()),
                                     QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = row.match(PdfText(pdf));
        QVERIFY2(match.hasMatch(), qPrintable(PdfText(pdf).section(u"Nominal motor current"_s, 1, 1).left(80)));
        QCOMPARE(QLocale().toDouble(match.captured(1)), QLocale().toDouble(shown.section(u' ', 0, 0)));
    }

    // A reference that cannot be compared with is a bad file (exit 4), told before the
    // drive is read, and no report is written.
    void badReferenceIsABadFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no such file
        QTest::newRow("no parameter file") << QByteArray("not a parameter file\n");
        QTest::newRow("too large") << QByteArray("[PARAMETERS]\r\nParam.3=100\r\n") + QByteArray(1024 * 1024 + 1, ';');
        QTest::newRow("missing") << QByteArray();
    }
    void badReferenceIsABadFile()
    {
        QFETCH(QByteArray, bytes);
        Ctl ctl;
        QVERIFY(ctl.start());
        const QString reference = ctl.path(u"REF.VRX"_s);
        if (!bytes.isEmpty())
            WriteBytes(reference, bytes);
        const QString pdf = ctl.path(u"report.pdf"_s);
        const CtlResult result = ctl.run({u"report"_s, pdf, u"--reference"_s, reference});
        QCOMPARE(result.code, 4);
        QVERIFY2(result.err.contains(u"REF.VRX"_s), qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

QTEST_GUILESS_MAIN(TestReportCtl)
#include "tst_report_ctl.moc"
