#include "tuning/StepMeasure.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

#include <cmath>
#include <functional>

Q_DECLARE_METATYPE(StepRecord)
Q_DECLARE_METATYPE(StepFigures)

using namespace Qt::StringLiterals;

namespace {

using Unit = std::function<double(double)>; // response to a unit step, t in ms after it

// The closed-form unit step response of a second-order loop (natural frequency wn in
// rad/s, damping zeta from 0 to 1).
Unit SecondOrder(double zeta, double wn)
{
    return [zeta, wn](double ms) {
        const double t = ms / 1000;
        if (zeta >= 1)
            return 1 - std::exp(-wn * t) * (1 + wn * t);
        const double root = std::sqrt(1 - zeta * zeta);
        const double wd = wn * root;
        return 1 - std::exp(-zeta * wn * t) * (std::cos(wd * t) + zeta / root * std::sin(wd * t));
    };
}

// Textbook peak of a second-order loop: overshoot in %, peak time in ms.
double TextbookOvershoot(double zeta)
{
    return 100 * std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta));
}

double TextbookPeakMs(double zeta, double wn)
{
    return 1000 * M_PI / (wn * std::sqrt(1 - zeta * zeta));
}

// Rise and settling of a unit response, found by walking it in steps far finer than
// any sample period used here.
struct Walked
{
    double t10 = -1, t90 = -1; // ms after the step
    double settle = 0;         // ms: after it the response stays in the band
    int side = 0;              // the band's edge it last crossed: +1 upper, -1 lower
};

Walked Walk(const Unit &unit, double bandPercent, double horizonMs)
{
    Walked w;
    const double dt = 0.01;
    const double band = bandPercent / 100;
    for (long i = 0; i * dt <= horizonMs; ++i) {
        const double t = i * dt;
        const double v = unit(t);
        if (w.t10 < 0 && v >= 0.1)
            w.t10 = t;
        if (w.t90 < 0 && v >= 0.9)
            w.t90 = t;
        if (std::abs(v - 1) > band) {
            w.settle = t + dt;
            w.side = v > 1 ? 1 : -1;
        }
    }
    return w;
}

struct Shape
{
    double from = 0, to = 500;
    double periodMs = 1;
    int before = 20;     // samples before the step
    int after = 800;     // samples from the step on
    double noise = 0;    // standard deviation, in parts of the step
    bool quantise = false; // rounded to signed 16-bit words
    bool commandTrace = true; // else the step instant is given
    double bandPercent = 2;
};

// A record of `unit` stepped from shape.from to shape.to, with seeded noise.
StepRecord Sampled(const Unit &unit, const Shape &shape, quint32 seed = 1)
{
    QRandomGenerator random(seed);
    auto gauss = [&random]() {
        const double u1 = 1 - random.generateDouble();
        const double u2 = random.generateDouble();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    };
    StepRecord r;
    r.samplePeriodMs = shape.periodMs;
    r.levelBefore = shape.from;
    r.levelAfter = shape.to;
    r.bandPercent = shape.bandPercent;
    const double step = shape.to - shape.from;
    for (int i = 0; i < shape.before + shape.after; ++i) {
        const double t = (i - shape.before) * shape.periodMs;
        double v = shape.from + (t >= 0 ? step * unit(t) : 0);
        v += shape.noise * std::abs(step) * gauss();
        if (shape.quantise)
            v = std::clamp(std::round(v), -32768.0, 32767.0);
        r.response.append(v);
        if (shape.commandTrace)
            r.command.append(t >= 0 ? shape.to : shape.from);
    }
    if (!shape.commandTrace)
        r.stepTimeMs = shape.before * shape.periodMs;
    return r;
}

StepFigure Have(double value)
{
    return {true, value, {}};
}

StepFigure Missing(const QString &reason)
{
    return {false, 0, reason};
}

// The figures a record of `unit` must give: rise and settling walked from the unit
// response, the peak as given (peakMs < 0: none).
StepFigures Expected(const Unit &unit, const Shape &shape, double peakMs, double overshoot,
                     bool settles = true)
{
    const double step = shape.to - shape.from;
    const double t0 = shape.before * shape.periodMs;
    const Walked w = Walk(unit, shape.bandPercent, shape.after * shape.periodMs);
    StepFigures e;
    e.stepTime = Have(t0);
    e.riseTime = Have(w.t90 - w.t10);
    e.riseStart = {true, t0 + w.t10, shape.from + 0.1 * step};
    e.riseEnd = {true, t0 + w.t90, shape.from + 0.9 * step};
    if (peakMs >= 0) {
        e.peakTime = Have(peakMs);
        e.peak = {true, t0 + peakMs, shape.from + step * (1 + overshoot / 100)};
    } else {
        e.peakTime = Missing(StepMeasure::NoOvershoot);
    }
    e.overshoot = Have(overshoot);
    if (settles) {
        e.settlingTime = Have(w.settle);
        e.settling = {true, t0 + w.settle,
                      shape.from + step * (1 + w.side * shape.bandPercent / 100)};
        e.steadyStateError = Have(0);
        e.steadyStateErrorPercent = Have(0);
    } else {
        e.settlingTime = e.steadyStateError = e.steadyStateErrorPercent
            = Missing(StepMeasure::NeverSettles);
    }
    return e;
}

StepFigures AllMissing(const QString &reason, bool stepSeen, double stepTime = 0)
{
    StepFigures e;
    e.stepTime = stepSeen ? Have(stepTime) : Missing(reason);
    e.riseTime = e.peakTime = e.overshoot = e.settlingTime = e.steadyStateError
        = e.steadyStateErrorPercent = Missing(reason);
    return e;
}

void CheckFigure(const char *name, const StepFigure &actual, const StepFigure &expected,
                 double tolerance)
{
    const QString what = QString::fromLatin1(name);
    QVERIFY2(actual.available == expected.available,
             qPrintable(what + QStringLiteral(": available %1, reason \"%2\", value %3")
                            .arg(actual.available).arg(actual.reason).arg(actual.value)));
    if (expected.available)
        QVERIFY2(std::abs(actual.value - expected.value) <= tolerance,
                 qPrintable(what + QStringLiteral(": %1, expected %2 ± %3")
                                .arg(actual.value).arg(expected.value).arg(tolerance)));
    else
        QCOMPARE(actual.reason, expected.reason);
}

void CheckMark(const char *name, const StepMark &actual, const StepMark &expected,
               double timeTolerance, double valueTolerance)
{
    const QString what = QString::fromLatin1(name);
    QVERIFY2(actual.available == expected.available, qPrintable(what));
    if (!expected.available)
        return;
    QVERIFY2(std::abs(actual.timeMs - expected.timeMs) <= timeTolerance,
             qPrintable(what + QStringLiteral(" at %1 ms, expected %2").arg(actual.timeMs).arg(expected.timeMs)));
    QVERIFY2(std::abs(actual.value - expected.value) <= valueTolerance,
             qPrintable(what + QStringLiteral(" value %1, expected %2").arg(actual.value).arg(expected.value)));
}

// A record as the drive's recorder gives it: 8 samples before the step and 72 from
// it, the command and the response each rounded down to whole counts of `count`.
StepRecord Recorded(const Unit &unit, double from, double to, double count, double periodMs = 0.375)
{
    StepRecord r;
    r.samplePeriodMs = periodMs;
    r.levelBefore = from;
    r.levelAfter = to;
    r.resolution = count;
    const auto rounded = [count](double v) { return std::floor(v / count) * count; };
    for (int i = 0; i < 80; ++i) {
        const double t = (i - 8) * periodMs;
        r.command.append(rounded(t >= 0 ? to : from));
        r.response.append(rounded(from + (t >= 0 ? (to - from) * unit(t) : 0)));
    }
    return r;
}

// Overshoot, peak over the final level, as the samples show it: the highest sample
// over the mean of the last tenth (over the recorded command when the response does
// not settle), in % of the change from the level before.
double SampledOvershoot(const StepRecord &r, bool settles)
{
    const int n = int(r.response.size());
    const int last = std::max(StepMeasure::MinFinalSamples, int((n - 8) * StepMeasure::FinalShare));
    double final = 0;
    for (int i = n - last; i < n; ++i)
        final += (settles ? r.response[i] : r.command[i]) / last;
    const double up = r.levelAfter > r.levelBefore ? 1 : -1;
    double peak = up * r.response[0];
    for (const double v : r.response)
        peak = std::max(peak, up * v);
    return 100 * (peak - up * final) / (up * final - up * r.response[0]);
}
} // namespace

class TstTuningStepMeasure : public QObject
{
    Q_OBJECT

private slots:
    void measure_data();
    void measure();
    void figuresOfA8BitRecord_data();
    void figuresOfA8BitRecord();
};

// Overshoot within 0.1 percentage point; times within one sample period; levels
// (steady-state error, marked values) within 0.1 % of the step.
constexpr double OvershootTolerance = 0.1;
constexpr double LevelShare = 0.001;

void TstTuningStepMeasure::measure_data()
{
    QTest::addColumn<StepRecord>("record");
    QTest::addColumn<StepFigures>("expected");

    const double wn = 50; // rad/s: a speed loop of about 8 Hz
    Shape clean;
    Shape noisy;
    noisy.to = 16000;     // counts of a 16-bit word
    noisy.noise = 0.0005;
    noisy.quantise = true;

    for (double zeta : {0.3, 0.5, 0.7, 1.0}) {
        const Unit unit = SecondOrder(zeta, wn);
        const double peak = zeta < 1 ? TextbookPeakMs(zeta, wn) : -1;
        const double overshoot = zeta < 1 ? TextbookOvershoot(zeta) : 0;
        QTest::addRow("zeta %.1f", zeta) << Sampled(unit, clean)
                                         << Expected(unit, clean, peak, overshoot);
        QTest::addRow("zeta %.1f, noise, 16 bits", zeta)
            << Sampled(unit, noisy, quint32(zeta * 10)) << Expected(unit, noisy, peak, overshoot);
    }

    const Unit half = SecondOrder(0.5, wn);
    const double halfPeak = TextbookPeakMs(0.5, wn);
    const double halfOvershoot = TextbookOvershoot(0.5);
    {
        Shape s = clean;
        s.periodMs = 4;
        s.before = 5;
        s.after = 200;
        QTest::newRow("coarse sampling") << Sampled(half, s) << Expected(half, s, halfPeak, halfOvershoot);
    }
    {
        Shape s = noisy;
        s.before = 400; // the step a third of the way in
        StepRecord r = Sampled(half, s, 7);
        // A current that stays clear of its limit.
        for (int i = 0; i < r.response.size(); ++i)
            r.current.append(i < s.before ? 0 : 900 * std::exp(-(i - s.before) / 20.0));
        r.currentLimit = 1000;
        QTest::newRow("late step, current under its limit") << r << Expected(half, s, halfPeak, halfOvershoot);
    }
    {
        const Unit unit = SecondOrder(0.7, wn);
        Shape s = noisy;
        s.commandTrace = false;
        s.before = 33;
        QTest::newRow("step instant given")
            << Sampled(unit, s, 3) << Expected(unit, s, TextbookPeakMs(0.7, wn), TextbookOvershoot(0.7));
    }
    {
        Shape s = clean;
        s.from = 500;
        s.to = 0;
        QTest::newRow("negative step 500 to 0") << Sampled(half, s) << Expected(half, s, halfPeak, halfOvershoot);
        s = noisy;
        s.from = 16000;
        s.to = -16000;
        s.noise = 0.00025;
        QTest::newRow("negative step, noise, 16 bits")
            << Sampled(half, s, 11) << Expected(half, s, halfPeak, halfOvershoot);
    }
    {
        Shape s = clean;
        s.bandPercent = 5;
        QTest::newRow("band 5 %") << Sampled(half, s) << Expected(half, s, halfPeak, halfOvershoot);
    }
    {
        // The fourth swing of zeta 0.3 (overshoot to the fourth power) peaks just
        // inside the band: noise alone must not make it the last exit.
        const Unit unit = SecondOrder(0.3, wn);
        Shape s = noisy;
        s.bandPercent = 100 * std::pow(TextbookOvershoot(0.3) / 100, 4) + 0.02;
        QTest::newRow("swing grazing the band, noise")
            << Sampled(unit, s, 13) << Expected(unit, s, TextbookPeakMs(0.3, wn), TextbookOvershoot(0.3));
    }
    {
        // Undamped: the figures stand against the command; it never settles.
        const Unit unit = SecondOrder(0, wn);
        QTest::newRow("undamped")
            << Sampled(unit, clean) << Expected(unit, clean, TextbookPeakMs(0, wn), 100, false);
    }
    {
        // Settles, then drifts away on a ramp.
        const Unit settle = SecondOrder(0.7, wn);
        const Unit unit = [settle](double t) { return settle(t) - (t > 300 ? (t - 300) / 1500 : 0); };
        QTest::newRow("drifts away")
            << Sampled(unit, clean) << Expected(unit, clean, TextbookPeakMs(0.7, wn), TextbookOvershoot(0.7), false);
    }
    {
        // Ends before the peak: the rise is there, the rest is not.
        const Unit unit = SecondOrder(0.3, wn);
        Shape s = clean;
        s.after = int(0.8 * TextbookPeakMs(0.3, wn));
        StepFigures e = Expected(unit, s, -1, 0);
        e.peakTime = e.overshoot = e.settlingTime = e.steadyStateError = e.steadyStateErrorPercent
            = Missing(StepMeasure::RecordTooShort);
        e.settling = {};
        QTest::newRow("ends before the peak") << Sampled(unit, s) << e;
        // Ends after the peak while the swings die out.
        s.after = 150;
        e = Expected(unit, s, TextbookPeakMs(0.3, wn), TextbookOvershoot(0.3), false);
        e.settlingTime = e.steadyStateError = e.steadyStateErrorPercent = Missing(StepMeasure::RecordTooShort);
        QTest::newRow("ends before settling") << Sampled(unit, s) << e;
    }
    {
        // Held at the current limit the speed ramps up to 95 %, then closes in
        // exponentially: the rise lies on the ramp.
        const double rampMs = 80;                 // to 95 % of the step
        const double tau = 0.05 / 0.95 * rampMs;  // same slope where the ramp ends
        const Unit unit = [=](double t) {
            return t < rampMs ? 0.95 * t / rampMs : 1 - 0.05 * std::exp(-(t - rampMs) / tau);
        };
        Shape s = clean;
        s.to = 1000;
        StepRecord r = Sampled(unit, s);
        r.currentLimit = 3000;
        for (int i = 0; i < r.response.size(); ++i) {
            const double t = i - s.before;
            r.current.append(t < 0 ? 0 : t < rampMs ? 3000 : 3000 * std::exp(-(t - rampMs) / tau));
        }
        StepFigures e = Expected(unit, s, -1, 0);
        e.currentLimited = true;
        e.currentLimitedText = StepMeasure::CurrentLimitedText;
        QTest::newRow("current at its limit") << r << e;
    }
    {
        // The motor does not follow: only noise, a full step short.
        Shape s = noisy;
        const StepRecord r = Sampled([](double) { return 0.0; }, s, 5);
        StepFigures e = AllMissing(StepMeasure::NoResponse, true, s.before);
        e.steadyStateError = Have(s.to - s.from);
        e.steadyStateErrorPercent = Have(100);
        QTest::newRow("no response") << r << e;
    }
    {
        StepRecord r = Sampled([](double) { return 0.0; }, noisy, 9);
        r.command.fill(0);
        QTest::newRow("flat record") << r << AllMissing(StepMeasure::NoStepSeen, false);
        r.levelAfter = r.levelBefore;
        r.stepTimeMs = 20;
        QTest::newRow("no step between the levels") << r << AllMissing(StepMeasure::NoStepSeen, false);
    }
    {
        Shape s = clean;
        s.after = StepMeasure::MinSamplesAfterStep - 1;
        QTest::newRow("too few samples after the step")
            << Sampled(half, s) << AllMissing(StepMeasure::RecordTooShort, true, s.before);
        StepRecord r = Sampled(half, s);
        r.samplePeriodMs = 0;
        QTest::newRow("no sample period") << r << AllMissing(StepMeasure::NoSamplePeriod, false);
    }
}

void TstTuningStepMeasure::measure()
{
    QFETCH(StepRecord, record);
    QFETCH(StepFigures, expected);

    const StepFigures f = StepMeasure::measure(record);
    const double t = record.samplePeriodMs;
    const double step = std::abs(record.levelAfter - record.levelBefore);
    const double level = LevelShare * step;

    CheckFigure("step time", f.stepTime, expected.stepTime, 1e-9);
    CheckFigure("rise time", f.riseTime, expected.riseTime, t);
    CheckFigure("peak time", f.peakTime, expected.peakTime, t);
    CheckFigure("overshoot", f.overshoot, expected.overshoot, OvershootTolerance);
    CheckFigure("settling time", f.settlingTime, expected.settlingTime, t);
    CheckFigure("steady-state error", f.steadyStateError, expected.steadyStateError, level);
    CheckFigure("steady-state error %", f.steadyStateErrorPercent, expected.steadyStateErrorPercent,
                100 * LevelShare);
    QCOMPARE(f.currentLimited, expected.currentLimited);
    QCOMPARE(f.currentLimitedText, expected.currentLimitedText);

    CheckMark("rise start", f.riseStart, expected.riseStart, t, level);
    CheckMark("rise end", f.riseEnd, expected.riseEnd, t, level);
    CheckMark("peak", f.peak, expected.peak, t, OvershootTolerance / 100 * step);
    CheckMark("settling", f.settling, expected.settling, t, level);
}

void TstTuningStepMeasure::figuresOfA8BitRecord_data()
{
    QTest::addColumn<StepRecord>("record");
    QTest::addColumn<double>("band");        // the band the settling is measured in
    QTest::addColumn<bool>("widened");
    QTest::addColumn<QString>("settling");   // empty: settles, else the reason it does not

    const Unit firstOrder = [](double t) { return 1 - std::exp(-t / 1.5); };
    // 80 RPM from 200 at 3.7 RPM a count: 2 % of the step (1.6 RPM) is narrower than a
    // count, and 280 RPM is not a whole count, so the rounding alone would show an error.
    QTest::newRow("80 RPM step, 3.7 RPM a count") << Recorded(firstOrder, 200, 280, 3.7) << 3.7 << true << QString();
    QTest::newRow("80 RPM step down, 3.7 RPM a count") << Recorded(firstOrder, 280, 200, 3.7) << 3.7 << true << QString();
    QTest::newRow("150 RPM step, 1.85 RPM a count") << Recorded(firstOrder, 0, 150, 1.85) << 3.0 << false << QString();
    // A loop that rings on: the swings keep leaving the band to the record's end.
    const Unit ringing = [](double t) {
        const Unit settle = SecondOrder(0.5, 2500);
        return settle(t) + 0.08 * std::sin(2 * M_PI * t / 1.6);
    };
    QTest::newRow("ringing on, 3.7 RPM a count") << Recorded(ringing, 200, 280, 3.7) << 3.7 << true << StepMeasure::NeverSettles;
}

// The figures stand against the record as it was taken: its command went through the
// same rounding as its response, no band is narrower than one count, and a peak is
// measured over the final level.
void TstTuningStepMeasure::figuresOfA8BitRecord()
{
    QFETCH(StepRecord, record);
    QFETCH(double, band);
    QFETCH(bool, widened);
    QFETCH(QString, settling);
    const StepFigures f = StepMeasure::measure(record);
    QCOMPARE(f.band, band);
    QCOMPARE(f.bandWidened, widened);
    QVERIFY2(f.overshoot.available, qPrintable(f.overshoot.reason));
    // Within one count of the step's size.
    const double count = 100 * record.resolution / std::abs(record.levelAfter - record.levelBefore);
    const double sampled = SampledOvershoot(record, settling.isEmpty());
    QVERIFY2(std::abs(f.overshoot.value - sampled) <= count,
             qPrintable(u"overshoot %1 %, the samples show %2 %"_s.arg(f.overshoot.value).arg(sampled)));
    if (settling.isEmpty()) {
        QVERIFY2(f.settlingTime.available, qPrintable(f.settlingTime.reason));
        // A loop without error shows none: the samples settle on the recorded command.
        QVERIFY2(f.steadyStateError.available && f.steadyStateError.value == 0,
                 qPrintable(u"error %1"_s.arg(f.steadyStateError.value)));
        QCOMPARE(f.steadyStateErrorPercent.value, 0.0);
    } else {
        QCOMPARE(f.settlingTime.reason, settling);
    }
}

QTEST_GUILESS_MAIN(TstTuningStepMeasure)
#include "tst_tuning_step_measure.moc"
