#pragma once

#include "app/AppState.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <array>

// The traces of the two-channel scope: 4 traces of 80 signed samples in time
// order. Trace 0 holds channel 2, trace 1 channel 1 (the order of the trace
// files); traces 2 and 3 hold the sum trace or recalled comparison traces.
struct TraceStore
{
    static constexpr int TraceCount = 4;
    static constexpr int SampleCount = 80;
    using Trace = std::array<qint16, SampleCount>;

    std::array<Trace, TraceCount> traces{};

    // Trace index of channel 1 or 2.
    static constexpr int traceOfChannel(int channel) { return channel == 1 ? 1 : 0; }

    Trace &trace(int index) { return traces[size_t(index)]; }
    const Trace &trace(int index) const { return traces[size_t(index)]; }
    Trace &channel(int channel) { return traces[size_t(traceOfChannel(channel))]; }
    const Trace &channel(int channel) const { return traces[size_t(traceOfChannel(channel))]; }

    qint16 sample(int traceIndex, int index) const { return traces[size_t(traceIndex)][size_t(index)]; }
    void setSample(int traceIndex, int index, qint16 value) { traces[size_t(traceIndex)][size_t(index)] = value; }

    void clear() { traces = {}; }
    friend bool operator==(const TraceStore &, const TraceStore &) = default;
};

// What is recorded with a measurement: when, and from which drive.
struct MeasurementInfo
{
    QString dateText;      // today, long date format
    QString timeText;      // now, short time format
    int driveTypeCode = 0; // 1000 × first digit of the line voltage + nominal current
    int serialNumber = 0;
    int axis = 0;
    int firmware = 0;
    friend bool operator==(const MeasurementInfo &, const MeasurementInfo &) = default;
};

// 1000 × the first digit of the line voltage's text + the nominal current,
// taken as a 16-bit integer.
inline int DriveTypeCode(const DriveSession &session)
{
    const QString voltage = QString::number(session.LineVoltage);
    int firstDigit = 0;
    for (const QChar ch : voltage) {
        if (ch.isDigit()) {
            firstDigit = ch.digitValue();
            break;
        }
    }
    return qint16(1000 * firstDigit + session.NominalDriveCurrent);
}

// The measurement information at a given instant (tests pass a fixed one).
inline MeasurementInfo CaptureMeasurementInfo(const AppState &state, const QDateTime &now)
{
    const QLocale locale;
    MeasurementInfo info;
    info.dateText = locale.toString(now.date(), QLocale::LongFormat);
    info.timeText = locale.toString(now.time(), QLocale::ShortFormat);
    info.driveTypeCode = DriveTypeCode(state.session);
    info.serialNumber = qint16(state.session.SerialNumber);
    info.axis = qint16(state.session.AxisNumber);
    info.firmware = qint16(state.session.FirmwareVersion);
    return info;
}

inline MeasurementInfo CaptureMeasurementInfo(const AppState &state)
{
    return CaptureMeasurementInfo(state, QDateTime::currentDateTime());
}
