#pragma once

#include "scope/EightChannelRecord.h"
#include "scope/ScopeAcquisition.h"

#include <QObject>
#include <functional>

struct AppState;
class DriveLink;

// What the eight-channel window shares with the bit editor for the whole program
// run: the channel last handed over, its word, and the link flag set by the first
// double click on a value label.
class EightChannelBitLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int channel = 0;
    quint16 word = 0;
    bool linked = false;
};
EightChannelBitLink &BitLinkOf(AppState &state);

// The reading of the eight-channel record: waits for the drive's recorder to
// finish (41 back at 0), reads the ring in the four sample blocks, then 45 and 46,
// and hands a complete record over only when every read succeeded. No widgets:
// the window shows the gauge and the caption from here and forwards its clicks.
class EightChannelReading : public QObject
{
    Q_OBJECT
public:
    using EventPump = std::function<void()>;

    static inline const QString ReadCaption = QStringLiteral("Read Values");
    static inline const QString StopCaption = QStringLiteral("Stop Reading");
    static inline const QString WaitingForTrigger = QStringLiteral("Waiting for trigger");
    static constexpr int ProgressTotal = 80; // 4 blocks × 10 steps × 2
    // An offline drive answers a read at once: the wait pauses this long between polls.
    static constexpr qint64 IdleSliceUs = 10000;

    enum class Outcome {
        Read,      // a new record is in record()
        Abandoned, // stopped, or a drive event or failed read: the previous record stays
        Closed,    // the window went while events ran
    };

    EightChannelReading(AppState &state, DriveLink &link, QObject *parent = nullptr);

    void setEventPump(EventPump pump) { m_pump = std::move(pump); }

    // "Read Values" clicked: starts a reading, or asks the running one to stop.
    // A reading that ends with a record emits recordRead.
    Outcome ButtonRead_Click();
    // The window closes: a running reading returns at its next check.
    void Unload() { m_closing = true; }

    bool reading() const { return m_reading; }
    const ScopeGauge &gauge() const { return m_gauge; }
    QString caption() const { return m_caption; }
    // Set after parameters 41..46 were read at the start: "133us/div".
    QString timeLabel() const { return m_timeLabel; }
    // The record of the last successful reading.
    const EightChannelRecord &record() const { return m_record; }
    // Parameter 45 of the last successful reading.
    int parameter45() const { return m_parameter45; }

signals:
    void gaugeChanged();
    void captionChanged();
    void timeLabelChanged();
    void readingChanged(bool reading);
    void recordRead();

private:
    Outcome read();
    bool pumpEvents();
    void setGauge(const ScopeGauge &gauge);
    void setCaption(const QString &caption);
    void gaugeStep();
    Outcome abandon();
    int axis() const;

    AppState &m_state;
    DriveLink &m_link;
    EventPump m_pump;
    ScopeGauge m_gauge;
    QString m_caption = ReadCaption;
    QString m_timeLabel;
    EightChannelRecord m_record;
    int m_parameter45 = 0;
    bool m_reading = false;
    bool m_stop = false;
    bool m_closing = false;
};
