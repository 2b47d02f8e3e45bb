#include "params/StoredParameters.h"

void StoredParameters::takeOwner(const DriveSession &session)
{
    if (session.AxisNumber != m_axis || session.SerialNumber != m_serialNumber)
        m_kind.fill(Kind::Unknown);
    m_axis = session.AxisNumber;
    m_serialNumber = session.SerialNumber;
}

void StoredParameters::followStores(int storesSent, const DriveSession &session)
{
    if (storesSent == m_storesSeen)
        return;
    m_storesSeen = storesSent;
    storedInDrive(session);
}

void StoredParameters::storedInDrive(const DriveSession &session)
{
    takeOwner(session);
    m_kind.fill(Kind::Pending);
}

void StoredParameters::setKnown(int parameter, int raw)
{
    if (parameter < 0 || parameter >= ParameterCount)
        return;
    m_kind[parameter] = Kind::Known;
    m_value[parameter] = qint16(raw);
}

void StoredParameters::noteReads(const QVector<int> &parameters, const LastReadValues &values)
{
    for (int n : parameters) {
        if (n >= 0 && n < ParameterCount && m_kind[n] == Kind::Pending)
            setKnown(n, values[n]);
    }
}

void StoredParameters::noteWrite(int parameter)
{
    if (parameter >= 0 && parameter < ParameterCount && m_kind[parameter] == Kind::Pending)
        m_kind[parameter] = Kind::Unknown;
}

std::optional<int> StoredParameters::storedValue(const DriveSession &session, int parameter) const
{
    if (parameter < 0 || parameter >= ParameterCount || m_kind[parameter] != Kind::Known
        || session.AxisNumber != m_axis || session.SerialNumber != m_serialNumber)
        return std::nullopt;
    return m_value[parameter];
}

bool StoredParameters::differs(const DriveSession &session, int parameter, int raw) const
{
    const std::optional<int> stored = storedValue(session, parameter);
    return stored && *stored != qint16(raw);
}
