// The kept step tries: which one is best, how many are kept, and what comes back
// from a saved file, including files that are not the window's.
#include "tuning/StepTries.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A measured try whose figures are set directly: only they decide the best.
StepTry Try(std::optional<double> overshoot, std::optional<double> settling, const QString &overshootReason = {})
{
    StepTry t;
    t.outcome = StepTry::Outcome::Measured;
    t.figures.overshoot = {overshoot.has_value(), overshoot.value_or(0), overshoot ? QString() : overshootReason};
    t.figures.settlingTime = {settling.has_value(), settling.value_or(0), settling ? QString() : StepMeasure::NeverSettles};
    return t;
}

// A first-order step of 80 samples: something the measure finds figures in.
StepTry RecordedTry(double from, double to)
{
    StepTry t;
    t.outcome = StepTry::Outcome::Measured;
    t.gains = {{20, 800}, {21, 60}, {22, 0}};
    StepRecord &r = t.record;
    r.samplePeriodMs = 0.375;
    r.levelBefore = from;
    r.levelAfter = to;
    for (int i = 0; i < 80; ++i) {
        const double after = i < 10 ? 0 : 1 - std::exp(-(i - 10) / 6.0);
        r.command.append(i < 10 ? from : to);
        r.response.append(from + (to - from) * after);
    }
    t.request.from = from;
    t.request.to = to;
    t.figures = StepMeasure::measure(r);
    return t;
}
} // namespace

class tst_tuning_step_tries : public QObject
{
    Q_OBJECT
private slots:
    void bestIsTheShortestSettlingWithinTheLimit_data()
    {
        QTest::addColumn<QList<StepTry>>("tries");
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("best");
        const QString none = StepMeasure::NoOvershoot;
        QTest::newRow("fastest within the limit") << QList<StepTry>{Try(5, 12), Try(8, 9), Try(20, 4)} << 10.0 << 1;
        QTest::newRow("limit excludes the fastest") << QList<StepTry>{Try(5, 12), Try(8, 9), Try(20, 4)} << 6.0 << 0;
        QTest::newRow("no overshoot counts as 0") << QList<StepTry>{Try(3, 12), Try(std::nullopt, 10, none)} << 0.0 << 1;
        QTest::newRow("overshoot unknown for another reason")
            << QList<StepTry>{Try(std::nullopt, 3, StepMeasure::RecordTooShort), Try(2, 10)} << 10.0 << 1;
        QTest::newRow("never settles") << QList<StepTry>{Try(1, std::nullopt), Try(2, std::nullopt)} << 10.0 << -1;
        QTest::newRow("all beyond the limit") << QList<StepTry>{Try(12, 5), Try(15, 4)} << 10.0 << -1;
    }
    void bestIsTheShortestSettlingWithinTheLimit()
    {
        QFETCH(QList<StepTry>, tries);
        QFETCH(double, limit);
        QFETCH(int, best);
        StepTries kept;
        for (const StepTry &t : tries)
            kept.add(t);
        QCOMPARE(kept.best(limit), best);
    }

    void theLastTwelveAreKeptWithTheirNumbers()
    {
        StepTries kept;
        StepTry failed = Try(1, 1);
        failed.outcome = StepTry::Outcome::Failed;
        QCOMPARE(kept.add(failed), -1);
        for (int i = 0; i < 14; ++i)
            kept.add(Try(1, 1));
        QCOMPARE(kept.count(), StepTries::Capacity);
        QCOMPARE(StepTries::Name(kept.at(0)), u"Try 3"_s);
        QCOMPARE(StepTries::Name(kept.at(11)), u"Try 14"_s);
        QCOMPARE(kept.selected(), 11);
        kept.remove(11);
        QCOMPARE(kept.selected(), 10);
        kept.add(Try(1, 1));
        QCOMPARE(StepTries::Name(kept.at(11)), u"Try 15"_s);
    }

    void savedTriesComeBackMeasured()
    {
        StepTries kept;
        kept.add(RecordedTry(10, 50));
        kept.add(RecordedTry(50, 10));
        const QByteArray file = QJsonDocument(kept.toJson()).toJson();
        const StepTries back = StepTries::FromJson(QJsonDocument::fromJson(file).array());
        QCOMPARE(back.count(), 2);
        QCOMPARE(StepTries::Name(back.at(1)), u"Try 2"_s);
        QCOMPARE(back.at(1).step.record.response, kept.at(1).step.record.response);
        QCOMPARE(back.at(1).step.gains, kept.at(1).step.gains);
        QVERIFY(back.at(1).step.figures.riseTime.available);
        QCOMPARE(back.at(1).step.figures.riseTime.value, kept.at(1).step.figures.riseTime.value);
    }

    void foreignFilesGiveNoTry_data()
    {
        QTest::addColumn<QByteArray>("file");
        StepTries kept;
        kept.add(RecordedTry(10, 50));
        const QJsonObject good = kept.toJson().at(0).toObject();
        const auto with = [&](const char *key, const QJsonValue &value) {
            QJsonObject o = good;
            o.insert(QLatin1String(key), value);
            return QJsonDocument(QJsonArray{o}).toJson();
        };
        QTest::newRow("not JSON") << QByteArray("Try 1,speed\r\n");
        QTest::newRow("an object, not a list") << QJsonDocument(good).toJson();
        QTest::newRow("unknown loop") << with("loop", u"position"_s);
        QTest::newRow("samples of different lengths") << with("command", QJsonArray{1, 2});
        QTest::newRow("a sample that is text") << with("response", QJsonArray{u"1"_s});
        QTest::newRow("no sample period") << with("msPerSample", 0);
        QTest::newRow("number missing") << with("number", QJsonValue());
        QTest::newRow("gain not a pair") << with("gains", QJsonArray{QJsonArray{20}});
    }
    void foreignFilesGiveNoTry()
    {
        QFETCH(QByteArray, file);
        QCOMPARE(StepTries::FromJson(QJsonDocument::fromJson(file).array()).count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_tuning_step_tries)
#include "tst_tuning_step_tries.moc"
