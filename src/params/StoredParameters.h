#pragma once

#include "link/DriveSession.h"

#include <QVector>
#include <array>
#include <optional>

// The drive's last stored or recalled state, as far as the tool knows it: for each
// parameter the raw value (as ReadParameterList leaves it in LastReadValues: the
// pole-pair count for 0) that the drive held when
// - a parameter file was saved (the values read for it),
// - a parameter file was recalled, or its parameters written from a comparison
//   (the values written and stored),
// - the drive stored its parameters ("ST"): then every value is taken from its first
//   read afterwards; a parameter the tool writes before reading it stays unknown.
// The state belongs to one drive (axis and serial number); for another it is unknown.
class StoredParameters
{
public:
    // A store in the drive was counted in ProcessFlags::StoresSent: when the count
    // moved on since last seen, every value waits for its next read.
    void followStores(int storesSent, const DriveSession &session);
    // A store whose values the caller knows or takes from the next reads.
    void storedInDrive(const DriveSession &session);
    void setKnown(int parameter, int raw);
    // Reads of these parameters (values in LastReadValues).
    void noteReads(const QVector<int> &parameters, const LastReadValues &values);
    void noteWrite(int parameter);

    std::optional<int> storedValue(const DriveSession &session, int parameter) const;
    // A value shown differs from the stored state (false while that is unknown).
    bool differs(const DriveSession &session, int parameter, int raw) const;

private:
    enum class Kind : unsigned char { Unknown, Pending, Known };
    void takeOwner(const DriveSession &session);

    std::array<Kind, ParameterCount> m_kind{};
    std::array<qint16, ParameterCount> m_value{};
    int m_storesSeen = 0;
    int m_axis = -1;
    int m_serialNumber = 0;
};
