#include "StepMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

StepFigure Have(double value)
{
    return {true, value, {}};
}

StepFigure Missing(const QString &reason)
{
    return {false, 0, reason};
}

void MissAll(StepFigures &f, const QString &reason)
{
    f.riseTime = f.peakTime = f.overshoot = f.settlingTime = f.steadyStateError
        = f.steadyStateErrorPercent = Missing(reason);
}

double Mean(const QVector<double> &z, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += z[i];
    return sum / (to - from);
}

double Median(QVector<double> v)
{
    const auto mid = v.begin() + v.size() / 2;
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The noise on the samples z[from, to): second differences pass noise and hardly
// any of a smooth response; their median keeps the fast parts of the response from
// counting as noise.
double NoiseDeviation(const QVector<double> &z, int from, int to)
{
    QVector<double> d;
    for (int i = from + 1; i + 1 < to; ++i)
        d.append(std::abs(z[i + 1] - 2 * z[i] + z[i - 1]));
    if (d.isEmpty())
        return 0;
    return 1.4826 * Median(d) / std::sqrt(6.0);
}

// The noise of the response at rest, before the step. Samples that stay within one
// count of the record differ by its rounding alone: no noise beyond that count.
double RestNoise(const QVector<double> &z, int step, double resolution)
{
    if (step < StepMeasure::MinNoiseSamples)
        return 0;
    const auto [low, high] = std::minmax_element(z.begin(), z.begin() + step);
    if (resolution > 0 && *high - *low <= resolution * (1 + 1e-6))
        return 0;
    return NoiseDeviation(z, 0, step);
}

struct Crossing
{
    double timeMs;
    int index; // first sample at or over the level
};

// The first upward crossing of `level` at or after sample `from`, between the
// samples either side of it.
std::optional<Crossing> FirstCrossing(const QVector<double> &z, int from, double level, double periodMs)
{
    for (int i = from; i < z.size(); ++i) {
        if (z[i] < level)
            continue;
        if (i > 0 && z[i - 1] < level)
            return Crossing{periodMs * (i - 1 + (level - z[i - 1]) / (z[i] - z[i - 1])), i};
        return Crossing{periodMs * i, i};
    }
    return std::nullopt;
}

// Where the response, out of the band on `side` at sample `out`, comes back across
// its edge: a straight line through the samples from there to the first one in by
// twice the noise margin, so that noise wavering about the edge is averaged.
double EdgeCrossing(const QVector<double> &z, int out, double centre, double side, double band,
                    double waver)
{
    int in = out + 1;
    while (in + 1 < z.size() && side * (z[in] - centre) >= band - 2 * waver)
        ++in;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const int count = in - out + 1;
    for (int i = out; i <= in; ++i) {
        sx += i;
        sy += z[i];
        sxx += double(i) * i;
        sxy += i * z[i];
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    const double edge = centre + side * band;
    if (side * slope < 0) {
        const double at = (edge - (sy - slope * sx) / count) / slope;
        return std::clamp(at, double(out), double(in));
    }
    // Not heading back in on the whole: between the last sample out and the next.
    return out + (edge - z[out]) / (z[out + 1] - z[out]);
}

struct Vertex
{
    double index; // in samples, between samples
    double value;
};

// Least-squares polynomial of degree 4 through z[c-w..c+w], in x = (i - c) / w.
std::array<double, 5> Quartic(const QVector<double> &z, int c, int w)
{
    constexpr int N = 5;
    double a[N][N + 1] = {};
    for (int i = -w; i <= w; ++i) {
        const double x = double(i) / w;
        double p[N] = {1, x, x * x, x * x * x, x * x * x * x};
        for (int r = 0; r < N; ++r) {
            for (int col = 0; col < N; ++col)
                a[r][col] += p[r] * p[col];
            a[r][N] += p[r] * z[c + i];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        std::swap(a[col], a[pivot]);
        for (int r = col + 1; r < N; ++r) {
            const double factor = a[r][col] / a[col][col];
            for (int k = col; k <= N; ++k)
                a[r][k] -= factor * a[col][k];
        }
    }
    std::array<double, N> coef{};
    for (int r = N - 1; r >= 0; --r) {
        double sum = a[r][N];
        for (int k = r + 1; k < N; ++k)
            sum -= a[r][k] * coef[k];
        coef[r] = sum / a[r][r];
    }
    return coef;
}

// The top of the lobe [lo, hi] around its highest sample c. A quartic over the
// widest window centred on c that stays in the lobe follows the lobe's lean and
// its flat top, and smooths the noise of single samples; the window is moved onto
// the vertex until it stays.
Vertex PeakVertex(const QVector<double> &z, int c, int lo, int hi)
{
    Vertex best{double(c), z[c]};
    for (int round = 0; round < 4; ++round) {
        const int w = std::min(c - lo, hi - c);
        if (w < 3)
            break;
        const auto k = Quartic(z, c, w);
        auto slope = [&k](double x) { return k[1] + x * (2 * k[2] + x * (3 * k[3] + x * 4 * k[4])); };
        auto bend = [&k](double x) { return 2 * k[2] + x * (6 * k[3] + x * 12 * k[4]); };
        double x = 0;
        bool found = false;
        for (int step = 0; step < 20 && !found; ++step) {
            const double b = bend(x);
            if (!(b < 0))
                break;
            const double dx = -slope(x) / b;
            x += dx;
            if (std::abs(x) > 1)
                break;
            found = std::abs(dx) < 1e-9;
        }
        if (!found)
            break;
        const double at = c + x * w;
        best = {at, k[0] + x * (k[1] + x * (k[2] + x * (k[3] + x * k[4])))};
        const int shift = int(std::lround(x * w));
        if (shift == 0)
            break;
        c = std::clamp(c + shift, lo, hi);
    }
    return best;
}

} // namespace

StepFigures StepMeasure::measure(const StepRecord &record)
{
    StepFigures f;
    const double period = record.samplePeriodMs;
    if (!(period > 0)) {
        f.stepTime = Missing(NoSamplePeriod);
        MissAll(f, NoSamplePeriod);
        return f;
    }

    const QVector<double> &y = record.response;
    const int n = int(y.size());
    const double delta = record.levelAfter - record.levelBefore;

    // The step instant: as given, or the first command sample past halfway that
    // follows one short of it.
    int k = -1;
    double stepTime = 0;
    if (delta != 0 && record.stepTimeMs) {
        stepTime = *record.stepTimeMs;
        k = int(std::ceil(stepTime / period - 1e-9));
        if (stepTime < 0 || k >= n)
            k = -1;
    } else if (delta != 0) {
        const double mid = (record.levelBefore + record.levelAfter) / 2;
        const double s = delta > 0 ? 1 : -1;
        bool before = false;
        for (int i = 0; i < std::min(int(record.command.size()), n); ++i) {
            const bool past = s * (record.command[i] - mid) >= 0;
            if (past && before) {
                k = i;
                stepTime = period * i;
                break;
            }
            before = before || !past;
        }
    }

    if (record.currentLimit > 0) {
        for (int i = std::max(k, 0); i < record.current.size(); ++i) {
            if (std::abs(record.current[i]) >= CurrentLimitShare * record.currentLimit) {
                f.currentLimited = true;
                f.currentLimitedText = CurrentLimitedText;
                break;
            }
        }
    }

    if (k < 0) {
        f.stepTime = Missing(NoStepSeen);
        MissAll(f, NoStepSeen);
        return f;
    }
    f.stepTime = Have(stepTime);
    const int m = n - k;
    if (m < MinSamplesAfterStep) {
        MissAll(f, RecordTooShort);
        return f;
    }

    // Work on the response turned so that the step goes up.
    const double s = delta > 0 ? 1 : -1;
    QVector<double> z(n);
    for (int i = 0; i < n; ++i)
        z[i] = s * y[i];
    const double stepHeight = std::abs(delta);
    const double z0 = k >= 3 ? Mean(z, 0, k) : s * record.levelBefore;

    // The steady state: the mean of the record's last part, settled when the
    // response has stayed in the band around it since before that part began.
    const int finalCount = std::max(MinFinalSamples, int(m * FinalShare));
    const int finalStart = n - finalCount;
    const double zFinal = Mean(z, finalStart, n);
    // Only a sample out by more than noise could carry it counts as out: a swing
    // that grazes the band's edge does not settle later by half a swing at random.
    const double noise = RestNoise(z, k, record.resolution);
    // A band narrower than one count of the record would count its rounding as swings.
    double band = record.bandPercent / 100 * stepHeight;
    if (record.resolution > band) {
        band = record.resolution;
        f.bandWidened = true;
    }
    f.band = band;
    const double waver = BandNoise * noise;
    int lastOut = -1;
    for (int i = n - 1; i >= k; --i) {
        if (std::abs(z[i] - zFinal) > band + waver) {
            lastOut = i;
            break;
        }
    }
    const bool settled = lastOut + 1 <= finalStart;

    const double margin = std::max({NoiseMargin * noise, record.resolution, 1e-9 * stepHeight});
    const double zMax = *std::max_element(z.begin() + k, z.end());
    const bool noResponse = zMax - z0 < ResponseShare * stepHeight
        || (settled && zFinal - z0 < ResponseShare * stepHeight);

    // The command as recorded: it went through the same rounding as the response, so a
    // loop without error shows none.
    const double commandFinal = record.command.size() == n ? Mean(record.command, finalStart, n) : record.levelAfter;
    if (settled) {
        const double error = commandFinal - s * zFinal;
        f.steadyStateError = Have(error);
        f.steadyStateErrorPercent = Have(100 * error / delta);
    }
    if (noResponse) {
        f.riseTime = f.peakTime = f.overshoot = f.settlingTime = Missing(NoResponse);
        if (!settled)
            f.steadyStateError = f.steadyStateErrorPercent = Missing(NoResponse);
        return f;
    }

    // Unsettled, the figures are taken against the command.
    const double zRef = settled ? zFinal : s * commandFinal;
    const double h = zRef - z0;

    // Rise: the first crossings of 10 % and then of 90 %.
    const auto low = FirstCrossing(z, k, z0 + 0.1 * h, period);
    const auto high = low ? FirstCrossing(z, low->index, z0 + 0.9 * h, period) : std::nullopt;
    if (low) {
        f.riseStart = {true, std::max(low->timeMs, stepTime), s * (z0 + 0.1 * h)};
    }
    if (low && high) {
        f.riseEnd = {true, std::max(high->timeMs, stepTime), s * (z0 + 0.9 * h)};
        f.riseTime = Have(f.riseEnd.timeMs - f.riseStart.timeMs);
    } else {
        f.riseTime = Missing(RecordTooShort);
    }

    // Peak: the first lobe that comes within the noise of the highest sample, and
    // the top of that lobe. It is a peak when the response falls back after it. Lobes
    // of one height are sampled at other points of their tops: a lobe within the bend
    // of the highest one's top counts as high as it.
    const int highest = int(std::max_element(z.begin() + k, z.end()) - z.begin());
    const double bend = highest > 0 && highest + 1 < n ? std::abs(z[highest + 1] - 2 * z[highest] + z[highest - 1]) : 0;
    int top = k;
    while (z[top] < zMax - std::max(margin, bend / 2))
        ++top;
    const double lobeLevel = zRef + 0.5 * std::max(zMax - zRef, 0.0);
    int lo = top, hi = top;
    while (lo > k && z[lo - 1] > lobeLevel)
        --lo;
    while (hi + 1 < n && z[hi + 1] > lobeLevel)
        ++hi;
    top = int(std::max_element(z.begin() + lo, z.begin() + hi + 1) - z.begin());
    bool turns = false;
    for (int i = top + 1; i < n && !turns; ++i)
        turns = z[i] < z[top] - margin;

    if (turns && z[top] - zRef > margin) {
        const Vertex v = PeakVertex(z, top, lo, hi);
        f.peak = {true, period * v.index, s * v.value};
        f.peakTime = Have(f.peak.timeMs - stepTime);
        f.overshoot = Have(100 * (v.value - zRef) / h);
    } else if (!turns && !settled) {
        f.peakTime = f.overshoot = Missing(RecordTooShort);
    } else {
        f.peakTime = Missing(NoOvershoot);
        f.overshoot = Have(0);
    }

    if (settled) {
        if (lastOut < 0) {
            f.settling = {true, stepTime, y[k]};
        } else {
            const double side = z[lastOut] > zFinal ? 1 : -1;
            const double edge = zFinal + side * band;
            f.settling = {true, period * EdgeCrossing(z, lastOut, zFinal, side, band, waver), s * edge};
        }
        f.settlingTime = Have(f.settling.timeMs - stepTime);
        return f;
    }

    // Unsettled: still on its way when the record ends (no turn yet, or swings that
    // are dying out), or swinging or drifting on.
    bool dyingOut = false;
    if (turns) {
        const int third = (n - top) / 3;
        double first = 0, last = 0;
        for (int i = top; i < top + third; ++i)
            first = std::max(first, std::abs(z[i] - zRef));
        for (int i = n - third; i < n; ++i)
            last = std::max(last, std::abs(z[i] - zRef));
        dyingOut = last < 0.5 * first;
    }
    const QString reason = turns && !dyingOut ? NeverSettles : RecordTooShort;
    f.settlingTime = f.steadyStateError = f.steadyStateErrorPercent = Missing(reason);
    return f;
}
