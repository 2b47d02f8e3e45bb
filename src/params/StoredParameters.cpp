/*
 * Tracks what the drive last stored, as far as the tool knows, in two tracks: the editor's
 * reference and the values the drive keeps. Each parameter slot in a track is Unknown, Pending or
 * Known. A store or a file save puts slots in Pending. A following read turns a Pending slot into
 * Known with the value read, while a write turns it into Unknown. Only a read that comes before
 * any write fixes a value. Queries answer only for the session whose axis and serial number match
 * the owner, and only for Known slots.
 */
#include "params/StoredParameters.h"

void StoredParameters::Track::setKnown(int parameter, int raw)
{
    // Out-of-range numbers are ignored rather than failing.
    if (parameter < 0 || parameter >= ParameterCount)
        return;
    kind[parameter] = Kind::Known;
    // Kept as a 16-bit word: raw 65535 is stored as -1, and the comparisons cast the shown value
    // the same way, so 65535 and -1 count as equal.
    value[parameter] = qint16(raw);
}

void StoredParameters::Track::noteReads(const QVector<int> &parameters, const LastReadValues &values)
{
    for (int n : parameters) {
        // Only a Pending slot takes the read, so a later read never replaces the value first read
        // after a store.
        if (n >= 0 && n < ParameterCount && kind[n] == Kind::Pending)
            setKnown(n, values[n]);
    }
}

void StoredParameters::Track::noteWrite(int parameter)
{
    // A Known slot keeps its value through a write; only a slot still waiting for its first read
    // is given up.
    if (parameter >= 0 && parameter < ParameterCount && kind[parameter] == Kind::Pending)
        kind[parameter] = Kind::Unknown;
}

std::optional<int> StoredParameters::Track::known(int parameter) const
{
    if (parameter < 0 || parameter >= ParameterCount || kind[parameter] != Kind::Known)
        return std::nullopt;
    return value[parameter];
}

void StoredParameters::takeOwner(const DriveSession &session)
{
    // The state of another drive is dropped before its identity is replaced; the same owner keeps
    // both tracks.
    if (!owns(session)) {
        m_reference.kind.fill(Kind::Unknown);
        m_kept.kind.fill(Kind::Unknown);
    }
    m_axis = session.AxisNumber;
    m_serialNumber = session.SerialNumber;
}

bool StoredParameters::owns(const DriveSession &session) const
{
    return session.AxisNumber == m_axis && session.SerialNumber == m_serialNumber;
}

void StoredParameters::followStores(int storesSent, const DriveSession &session)
{
    // The counter is compared for equality only, so any change, even a smaller count, counts as
    // one store.
    if (storesSent == m_storesSeen)
        return;
    m_storesSeen = storesSent;
    storedInDrive(session);
}

void StoredParameters::storedInDrive(const DriveSession &session)
{
    takeOwner(session);
    m_reference.kind.fill(Kind::Pending);
    m_kept.kind.fill(Kind::Pending);
}

void StoredParameters::setKnown(int parameter, int raw)
{
    m_reference.setKnown(parameter, raw);
    m_kept.setKnown(parameter, raw);
}

void StoredParameters::savedToFile(const DriveSession &session, const LastReadValues &values, int count)
{
    takeOwner(session);
    // The parameters beyond count wait for their next read, and m_kept is left as it was, since a
    // save does not change the drive.
    m_reference.kind.fill(Kind::Pending);
    for (int n = 0; n < count && n < ParameterCount; ++n)
        m_reference.setKnown(n, values[n]);
}

void StoredParameters::noteReads(const QVector<int> &parameters, const LastReadValues &values)
{
    m_reference.noteReads(parameters, values);
    m_kept.noteReads(parameters, values);
}

void StoredParameters::noteWrite(int parameter)
{
    m_reference.noteWrite(parameter);
    m_kept.noteWrite(parameter);
}

std::optional<int> StoredParameters::storedValue(const DriveSession &session, int parameter) const
{
    return owns(session) ? m_reference.known(parameter) : std::nullopt;
}

bool StoredParameters::differs(const DriveSession &session, int parameter, int raw) const
{
    const std::optional<int> stored = storedValue(session, parameter);
    // An unknown value never differs, so nothing is marked while the state is unknown.
    return stored && *stored != qint16(raw);
}

bool StoredParameters::IsKeptByDrive(int parameter)
{
    // Example: 40 is kept; 47, 61 and 64 are not.
    return parameter >= 0 && parameter < 64 && !(parameter >= 41 && parameter <= 53)
        && !(parameter >= 60 && parameter <= 63);
}

std::optional<int> StoredParameters::keptValue(const DriveSession &session, int parameter) const
{
    return owns(session) && IsKeptByDrive(parameter) ? m_kept.known(parameter) : std::nullopt;
}

bool StoredParameters::differsFromKept(const DriveSession &session, int parameter, int raw) const
{
    const std::optional<int> kept = keptValue(session, parameter);
    return kept && *kept != qint16(raw);
}
