// vantorctl report on the simulator behind a real pseudo-terminal: the PDF and the
// HTML file written, the reference file's difference marked, the remembered customer
// used, an offline drive refused and the parameter-file-only report marked.
#include "CtlProcess.h"
#include "PdfText.h"
#include "SimProcess.h"
#include "core/Profile.h"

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
};

QTEST_GUILESS_MAIN(TestReportCtl)
#include "tst_report_ctl.moc"
