#pragma once

#include "link/DriveSession.h"

#include <QVector>
#include <array>
#include <optional>

// The drive's last stored or recalled state, as far as the tool knows it, in two
// tracks of raw values (as ReadParameterList leaves them in LastReadValues: the
// pole-pair count for 0):
// - the editor's reference, what the parameter editor marks changes against: the
//   values the drive held when a parameter file was saved (the values read for it),
//   when a file was recalled or its parameters written from a comparison (the values
//   written and stored), or when the drive stored its parameters ("ST");
// - what the drive keeps in its memory over a restart: the same without the saves
//   (a file on the disk is not in the drive), and only for the parameters the drive
//   keeps at all.
// After a store every value is taken from its first read; a parameter the tool writes
// before reading it stays unknown. The state belongs to one drive (axis and serial
// number); for another it is unknown.
class StoredParameters
{
public:
    // A store in the drive was counted in ProcessFlags::StoresSent: when the count
    // moved on since last seen, every value waits for its next read.
    void followStores(int storesSent, const DriveSession &session);
    // A store whose values the caller knows or takes from the next reads.
    void storedInDrive(const DriveSession &session);
    void setKnown(int parameter, int raw);
    // A parameter file saved with the values read for it (its first count parameters):
    // the editor's reference from now on; the drive's memory is not touched by it.
    void savedToFile(const DriveSession &session, const LastReadValues &values, int count);
    // Reads of these parameters (values in LastReadValues).
    void noteReads(const QVector<int> &parameters, const LastReadValues &values);
    void noteWrite(int parameter);

    std::optional<int> storedValue(const DriveSession &session, int parameter) const;
    // A value shown differs from the stored state (false while that is unknown).
    bool differs(const DriveSession &session, int parameter, int raw) const;

    // Parameters the drive keeps over a restart: the settings 0..63 but the recorder's
    // set-up (41..46), the commands and counters (48..53) and the internal registers
    // (60..63). Status, measured values and the drive's own data are never stored.
    static bool IsKeptByDrive(int parameter);
    // The value the drive keeps in its memory; nothing while unknown or never kept.
    std::optional<int> keptValue(const DriveSession &session, int parameter) const;
    // A value read differs from what the drive keeps (false while that is unknown).
    bool differsFromKept(const DriveSession &session, int parameter, int raw) const;

private:
    enum class Kind : unsigned char { Unknown, Pending, Known };
    struct Track
    {
        std::array<Kind, ParameterCount> kind{};
        std::array<qint16, ParameterCount> value{};

        void setKnown(int parameter, int raw);
        void noteReads(const QVector<int> &parameters, const LastReadValues &values);
        void noteWrite(int parameter);
        std::optional<int> known(int parameter) const;
    };
    void takeOwner(const DriveSession &session);
    bool owns(const DriveSession &session) const;

    Track m_reference;
    Track m_kept;
    int m_storesSeen = 0;
    int m_axis = -1;
    int m_serialNumber = 0;
};
