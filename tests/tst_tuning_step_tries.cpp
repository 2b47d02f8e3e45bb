// The kept step tries: which one is best, how many are kept, and what comes back
// from a saved file, including files that are not the window's.
#include "tuning/StepTries.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A measured try whose figures are set directly: only they decide the best.
StepTry Try(std::optional<double> overshoot, std::optional<double> settling, const QString &overshootReason = {})
{
    // The figures are set as {available, value, reason}, and no record is made, so only these
    // figures can decide which try is best.
    StepTry t;
    t.outcome = StepTry::Outcome::Measured;
    // A missing overshoot keeps the reason the caller gives. The rows use this to separate
    // NoOvershoot, which best() treats as 0, from other reasons such as RecordTooShort, which rule
    // the try out.
    t.figures.overshoot = {overshoot.has_value(), overshoot.value_or(0), overshoot ? QString() : overshootReason};
    // A missing settling time always carries NeverSettles, and a try with that reason is never
    // chosen as best.
    t.figures.settlingTime = {settling.has_value(), settling.value_or(0), settling ? QString() : StepMeasure::NeverSettles};
    return t;
}

// The same try made in another loop or between other levels.
StepTry Made(StepTry t, StepLoop loop, double from, double to)
{
    // The loop and both levels are what decide whether two tries are of the same kind and so can
    // be compared.
    t.request.loop = loop;
    t.record.levelBefore = from;
    t.record.levelAfter = to;
    return t;
}

// A first-order step of 80 samples: something the measure finds figures in.
StepTry RecordedTry(double from, double to)
{
    StepTry t;
    t.outcome = StepTry::Outcome::Measured;
    t.gains = {{20, 800}, {21, 60}, {22, 0}};
    StepRecord &r = t.record;
    // 80 samples at 0.375 ms each make a record of 30 ms.
    r.samplePeriodMs = 0.375;
    r.levelBefore = from;
    r.levelAfter = to;
    for (int i = 0; i < 80; ++i) {
        // The first 10 samples hold the level before the step. After that the response rises with
        // a time constant of 6 samples. At i = 16 it is 1 - e^-1 ≈ 0.632 of the way, so a 10→50
        // step reads 35.3. By i = 79 it is within about 1e-5 of the new level.
        const double after = i < 10 ? 0 : 1 - std::exp(-(i - 10) / 6.0);
        r.command.append(i < 10 ? from : to);
        r.response.append(from + (to - from) * after);
    }
    t.request.from = from;
    t.request.to = to;
    // The figures come from the real measure, so a try read back from a file can be checked
    // against the same rise time.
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
        // best is the index that best(limit) should return, or -1 when no try qualifies.
        QTest::addColumn<int>("best");
        const QString none = StepMeasure::NoOvershoot;
        // With a limit of 10, the try with 20 overshoot is out. Of overshoots 5 and 8, settling 9
        // beats 12, so the answer is index 1.
        QTest::newRow("fastest within the limit") << QList<StepTry>{Try(5, 12), Try(8, 9), Try(20, 4)} << 10.0 << 1;
        // A limit of 6 leaves only the overshoot of 5, at index 0, even though it settles slowest.
        QTest::newRow("limit excludes the fastest") << QList<StepTry>{Try(5, 12), Try(8, 9), Try(20, 4)} << 6.0 << 0;
        // The limit is inclusive. With a limit of 0, an overshoot of 3 is out, and the NoOvershoot
        // try, counted as 0, is kept.
        QTest::newRow("no overshoot counts as 0") << QList<StepTry>{Try(3, 12), Try(std::nullopt, 10, none)} << 0.0 << 1;
        // An unknown overshoot rules the try out, even though its settling time of 3 is the
        // shortest.
        QTest::newRow("overshoot unknown for another reason")
            << QList<StepTry>{Try(std::nullopt, 3, StepMeasure::RecordTooShort), Try(2, 10)} << 10.0 << 1;
        // When no try settles, best() returns -1.
        QTest::newRow("never settles") << QList<StepTry>{Try(1, std::nullopt), Try(2, std::nullopt)} << 10.0 << -1;
        QTest::newRow("all beyond the limit") << QList<StepTry>{Try(12, 5), Try(15, 4)} << 10.0 << -1;
        // Other levels or another loop give other times: only the newest try's kind counts.
        const StepLoop speed = StepLoop::Speed;
        // The newest try is 10→50 in the speed loop. The 0→500 try settles in 2 but is not
        // compared. Of the two 10→50 tries, 9 beats 12.
        QTest::newRow("other levels are not compared")
            << QList<StepTry>{Made(Try(1, 2), speed, 0, 500), Made(Try(1, 9), speed, 10, 50), Made(Try(1, 12), speed, 10, 50)}
            << 10.0 << 1;
        // The Current-loop try is ignored even though its levels match.
        QTest::newRow("another loop is not compared")
            << QList<StepTry>{Made(Try(1, 2), StepLoop::Current, 10, 50), Made(Try(1, 9), speed, 10, 50)} << 10.0 << 1;
        // Reversed levels count as another kind, so the newest try is the only candidate.
        QTest::newRow("the newest alone of its kind")
            << QList<StepTry>{Made(Try(1, 2), speed, 10, 50), Made(Try(1, 9), speed, 50, 10)} << 10.0 << 1;
    }
    void bestIsTheShortestSettlingWithinTheLimit()
    {
        QFETCH(QList<StepTry>, tries);
        QFETCH(double, limit);
        QFETCH(int, best);
        StepTries kept;
        for (const StepTry &t : tries)
            kept.add(t);
        // best() is called only after every try is added, so it sees the newest try's kind.
        QCOMPARE(kept.best(limit), best);
    }

    void theLastTwelveAreKeptWithTheirNumbers()
    {
        StepTries kept;
        StepTry failed = Try(1, 1);
        failed.outcome = StepTry::Outcome::Failed;
        // A failed try is not kept, gets no number and add() returns -1: the first kept try is
        // still Try 1.
        QCOMPARE(kept.add(failed), -1);
        for (int i = 0; i < 14; ++i)
            kept.add(Try(1, 1));
        // Of 14 kept tries, only the last Capacity (12) stay, so Try 1 and Try 2 are dropped.
        QCOMPARE(kept.count(), StepTries::Capacity);
        QCOMPARE(StepTries::Name(kept.at(0)), u"Try 3"_s);
        QCOMPARE(StepTries::Name(kept.at(11)), u"Try 14"_s);
        // The newest try is selected.
        QCOMPARE(kept.selected(), 11);
        kept.remove(11);
        // Removing the selected last row moves the selection to the row before it.
        QCOMPARE(kept.selected(), 10);
        kept.add(Try(1, 1));
        // Numbers keep counting after a removal: the new try is Try 15, not a reused 14.
        QCOMPARE(StepTries::Name(kept.at(11)), u"Try 15"_s);
    }

    void savedTriesComeBackMeasured()
    {
        StepTries kept;
        kept.add(RecordedTry(10, 50));
        kept.add(RecordedTry(50, 10));
        // The tries go through JSON text, as they would through a file.
        const QByteArray file = QJsonDocument(kept.toJson()).toJson();
        const StepTries back = StepTries::FromJson(QJsonDocument::fromJson(file).array());
        QCOMPARE(back.count(), 2);
        QCOMPARE(StepTries::Name(back.at(1)), u"Try 2"_s);
        QCOMPARE(back.at(1).step.record.response, kept.at(1).step.record.response);
        QCOMPARE(back.at(1).step.gains, kept.at(1).step.gains);
        // After reading, the rise time is available again and equals the one measured when the try
        // was made.
        QVERIFY(back.at(1).step.figures.riseTime.available);
        QCOMPARE(back.at(1).step.figures.riseTime.value, kept.at(1).step.figures.riseTime.value);
    }

    void foreignFilesGiveNoTry_data()
    {
        QTest::addColumn<QByteArray>("file");
        StepTries kept;
        kept.add(RecordedTry(10, 50));
        // good is a valid saved try. Each row below changes one key of it.
        const QJsonObject good = kept.toJson().at(0).toObject();
        const auto with = [&](const char *key, const QJsonValue &value) {
            QJsonObject o = good;
            o.insert(QLatin1String(key), value);
            // insert replaces the existing key, so each file differs from a valid one in that key
            // alone.
            return QJsonDocument(QJsonArray{o}).toJson();
        };
        // Text that is not JSON gives a null document, whose array() is empty.
        QTest::newRow("not JSON") << QByteArray("Try 1,speed\r\n");
        // A document holding an object also yields an empty array().
        QTest::newRow("an object, not a list") << QJsonDocument(good).toJson();
        QTest::newRow("unknown loop") << with("loop", u"position"_s);
        // Two command samples against 80 response samples.
        QTest::newRow("samples of different lengths") << with("command", QJsonArray{1, 2});
        QTest::newRow("a sample that is text") << with("response", QJsonArray{u"1"_s});
        QTest::newRow("no sample period") << with("msPerSample", 0);
        // A null value stays in the object, so "number" is present but not a number.
        QTest::newRow("number missing") << with("number", QJsonValue());
        QTest::newRow("gain not a pair") << with("gains", QJsonArray{QJsonArray{20}});
        QTest::newRow("gains not a list") << with("gains", u"20=800"_s);
        QTest::newRow("gain that is text") << with("gains", QJsonArray{QJsonArray{u"20"_s, 800}});
    }
    void foreignFilesGiveNoTry()
    {
        QFETCH(QByteArray, file);
        // Every row must leave no try at all, not a partial one.
        QCOMPARE(StepTries::FromJson(QJsonDocument::fromJson(file).array()).count(), 0);
    }

    // Gains read from the file are outside input: only the loop's gain parameters, each
    // once, with a word of 0 to 32767, may be stored; anything else keeps the try for
    // its record and figures but refuses it a store, saying why, also once written again.
    void savedGainsOutsideTheLoopRefuseAStore_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QJsonArray>("gains");
        QTest::addColumn<QString>("refusal"); // empty: the try may be stored
        QTest::addColumn<QList<int>>("kept"); // parameters of the gains kept
        // Parameters and values are written as JSON doubles, so fractions and huge numbers can
        // reach the reader.
        const auto pairs = [](std::initializer_list<std::pair<double, double>> list) {
            QJsonArray array;
            for (const auto &[parameter, value] : list)
                array.append(QJsonArray{parameter, value});
            return array;
        };
        QTest::newRow("speed gains") << u"speed"_s << pairs({{20, 800}, {21, 60}, {22, 0}}) << QString() << QList<int>{20, 21, 22};
        QTest::newRow("current gains") << u"current"_s << pairs({{6, 1200}, {7, 300}, {8, 0}}) << QString() << QList<int>{6, 7, 8};
        // Gains before the bad one stay with the try. Only parameter 20 is kept here, and the
        // refusal names parameter 27.
        QTest::newRow("the command mode among them")
            << u"speed"_s << pairs({{20, 800}, {27, 1}}) << u"parameter 27 is not a gain of the speed loop"_s << QList<int>{20};
        QTest::newRow("a gain of the other loop")
            << u"current"_s << pairs({{6, 1200}, {20, 800}}) << u"parameter 20 is not a gain of the current loop"_s << QList<int>{6};
        QTest::newRow("a parameter with a fraction")
            << u"speed"_s << pairs({{20.5, 1000}}) << u"parameter 20.5 is not a gain of the speed loop"_s << QList<int>{};
        QTest::newRow("a value with a fraction")
            << u"speed"_s << pairs({{21, 60.5}}) << u"60.5 is not a value of 0 to 32767 for parameter 21"_s << QList<int>{};
        QTest::newRow("a value beyond a word")
            << u"speed"_s << pairs({{20, 1e10}}) << u"10000000000 is not a value of 0 to 32767 for parameter 20"_s << QList<int>{};
        QTest::newRow("a negative value")
            << u"speed"_s << pairs({{22, -1}}) << u"-1 is not a value of 0 to 32767 for parameter 22"_s << QList<int>{};
        // The parameter is printed in the reader's own format, -1.5e+308, not as it was written.
        QTest::newRow("a parameter far beyond an int")
            << u"speed"_s << pairs({{-1.5e308, 5}}) << u"parameter -1.5e+308 is not a gain of the speed loop"_s << QList<int>{};
        // The first 800 is kept and the second entry is dropped.
        QTest::newRow("a gain twice")
            << u"speed"_s << pairs({{20, 800}, {20, 900}}) << u"parameter 20 is saved twice"_s << QList<int>{20};
        // An empty list keeps the try but refuses a store.
        QTest::newRow("no gains") << u"speed"_s << QJsonArray{} << u"no gains were saved with it"_s << QList<int>{};
    }
    void savedGainsOutsideTheLoopRefuseAStore()
    {
        QFETCH(QString, loop);
        QFETCH(QJsonArray, gains);
        QFETCH(QString, refusal);
        QFETCH(QList<int>, kept);
        StepTries made;
        made.add(RecordedTry(10, 50));
        QJsonObject o = made.toJson().at(0).toObject();
        o.insert("loop"_L1, loop);
        // The valid recorded speed try is kept, and only its loop and gains are overwritten.
        o.insert("gains"_L1, gains);
        const StepTries read = StepTries::FromJson(QJsonArray{o});
        QCOMPARE(read.count(), 1);
        // An empty refusal means the try may be stored.
        QCOMPARE(read.at(0).storeRefusal, refusal);
        QList<int> parameters;
        for (const auto &[parameter, value] : read.at(0).step.gains)
            parameters << parameter;
        QCOMPARE(parameters, kept);
        // Written and read again, a refused try stays refused for the same reason.
        const StepTries again = StepTries::FromJson(read.toJson());
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.at(0).storeRefusal, refusal);
        QCOMPARE(again.at(0).step.gains, read.at(0).step.gains);
    }

    // Numbers an int cannot hold, and a number two tries share, leave the try out and say
    // why; the other tries stay.
    void triesWithImpossibleNumbersAreLeftOut_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reason");
        const QString levels = u"its levels or its time base are not ones a step is made with"_s;
        QTest::newRow("number 1e10") << u"number"_s << 1e10 << u"no try number of 1 to 1000000000"_s;
        QTest::newRow("number -1.5e308") << u"number"_s << -1.5e308 << u"no try number of 1 to 1000000000"_s;
        // The number must be a whole number from 1 to 1000000000. 1e10, -1.5e308 and 1.5 all fail
        // this.
        QTest::newRow("number with a fraction") << u"number"_s << 1.5 << u"no try number of 1 to 1000000000"_s;
        QTest::newRow("raw level 1e10") << u"rawFrom"_s << 1e10 << levels;
        QTest::newRow("raw level -1.5e308") << u"rawTo"_s << -1.5e308 << levels;
        QTest::newRow("time base 1e10") << u"msPerDivision"_s << 1e10 << levels;
        QTest::newRow("time base -1.5e308") << u"msPerDivision"_s << -1.5e308 << levels;
        // Giving the second try number 1 makes it clash with the first.
        QTest::newRow("same number as the first") << u"number"_s << 1.0 << u"Try 1 is in the file twice"_s;
    }
    void triesWithImpossibleNumbersAreLeftOut()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(QString, reason);
        StepTries made;
        made.add(RecordedTry(10, 50));
        made.add(RecordedTry(50, 10));
        QJsonArray file = made.toJson();
        QJsonObject second = file.at(1).toObject();
        second.insert(key, value);
        // QJsonArray::at returns a copy, so the changed object has to be put back.
        file.replace(1, second);
        QStringList leftOut;
        // leftOut gets one line for each try that is dropped.
        const StepTries read = StepTries::FromJson(file, &leftOut);
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.at(0).number, 1);
        // "saved try 2" is the try's position in the file, not its number: it stays 2 even when
        // the number was changed to 1 or 1e10.
        QCOMPARE(leftOut, QStringList{u"saved try 2: "_s + reason});
    }
};

// The test runs without widgets, on a QCoreApplication.
QTEST_GUILESS_MAIN(tst_tuning_step_tries)
#include "tst_tuning_step_tries.moc"
