#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <limits>
#include <optional>

struct AppState;
class DriveLink;
class QTimer;

// What the live plot records: up to four parameters sampled together, each sample
// row with its time on the link's clock, in a ring that keeps the newest rows.
class LivePlotRecord
{
public:
    static constexpr int MaxChannels = 4;
    static constexpr int DefaultCapacity = 60000; // over ten minutes at the line's best rate

    struct Row
    {
        qint64 timeUs = 0;
        std::array<double, MaxChannels> value{}; // engineering units
    };
    struct Statistics
    {
        int count = 0;
        double minimum = 0;
        double maximum = 0;
        double mean = 0;
        double last = 0;
    };
    // A channel: parameter number, its name and unit as the catalogue gave them when
    // the recording started (the catalogue may change with the next drive).
    struct Channel
    {
        int parameter = -1;
        QString name;
        QString unit;
    };

    explicit LivePlotRecord(int capacity = DefaultCapacity);

    // A new recording of these channels (parameters; at most four are kept).
    void start(const QVector<Channel> &channels);
    void clear();
    void append(const Row &row);

    const QVector<Channel> &channels() const { return m_channels; }
    int channelCount() const { return int(m_channels.size()); }
    int size() const { return m_count; }
    int capacity() const { return int(m_rows.size()); }
    // Row i, oldest first.
    const Row &row(int i) const;
    // Rows lost off the front of the ring since start.
    qint64 dropped() const { return m_dropped; }

    // Of the rows kept, those at or after fromUs (all of them by default).
    Statistics statistics(int channel, qint64 fromUs = std::numeric_limits<qint64>::min()) const;
    // Rows per second over the rows kept: (n − 1) / time span; 0 under two rows.
    double sampleRate() const;

    // The rows kept as text: a header line naming each channel with its unit, then
    // one line per row, time in seconds from the first row; "," between fields, "."
    // in numbers, lines ending CR LF. A value worked out in single precision (a
    // parameter's scale) is written as its shortest decimal in that precision:
    // 117 × 0.925 gives "108.225", not the float's "108.224998".
    QByteArray csvText() const;

private:
    QVector<Channel> m_channels;
    QVector<Row> m_rows;
    int m_first = 0;
    int m_count = 0;
    qint64 m_dropped = 0;
};

// The value axis of one lane of the plot: ticks a step of 1, 2 or 5 times a power of
// ten apart, from low to high (which hold minimum..maximum), each label as the plot
// writes it and no two labels alike, so a flat trace is not read off "0.001" twice.
struct LivePlotAxis
{
    double low = 0;
    double high = 1;
    double step = 1;
    QVector<double> ticks;
    QStringList labels;
};
// wantedDivisions: about how many steps fit the lane.
LivePlotAxis LivePlotValueAxis(double minimum, double maximum, int wantedDivisions);
// A step of 1, 2 or 5 times a power of ten giving about wanted divisions of range.
double LivePlotNiceStep(double range, int wanted);

// Polls the chosen parameters of the current axis as fast as the line allows, one
// list read per turn, and appends a row to the record after each good read. It shares
// the link with everything else: a turn that finds the link busy (an exchange that
// lets events run) waits a little and tries again; offline or during a program
// download it polls slowly and sends nothing. Between turns the event loop runs, so
// the supervision and the windows keep their turns.
class LivePlotPoller : public QObject
{
    Q_OBJECT
public:
    // Pause between turns in ms: after a read (none, the line sets the pace), while
    // the link is busy, while the drive is offline or a download runs.
    static constexpr int ReadIntervalMs = 0;
    static constexpr int BusyRetryMs = 20;
    static constexpr int IdleRetryMs = 250;

    enum class Turn { Sampled, Failed, Busy, Idle, Stopped };

    LivePlotPoller(AppState &state, DriveLink &link, LivePlotRecord &record, QObject *parent = nullptr);

    // Starts a new recording of these parameters (undefined or out-of-range ones and
    // repeats are left out); false when none is left.
    bool start(const QVector<int> &parameters);
    // Keeps the record; resume() goes on recording into it.
    void pause();
    void resume();
    bool isRunning() const { return m_running; }

    // One turn, as the timer runs it; tests call it directly on a virtual clock.
    Turn pollOnce();
    // Pause before the next turn, as the last turn chose it.
    int nextIntervalMs() const;
    int failedReads() const { return m_failed; }

signals:
    void sampled();

private:
    void schedule(Turn turn);

    AppState &m_state;
    DriveLink &m_link;
    LivePlotRecord &m_record;
    QTimer *m_timer;
    QVector<int> m_parameters;
    bool m_running = false;
    int m_failed = 0;
    Turn m_lastTurn = Turn::Stopped;
};
