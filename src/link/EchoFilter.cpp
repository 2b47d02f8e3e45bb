#include "link/EchoFilter.h"

namespace
{
// Echoes waiting at most: a list read keeps two requests out, a block read one.
constexpr int MaxPending = 8;
}

bool EchoFilter::open(const QString &device)
{
    forget();
    return m_port.open(device);
}

void EchoFilter::forget()
{
    m_pending.clear();
    m_held.clear();
    m_input.clear();
}

bool EchoFilter::clearInput()
{
    // Echoes of frames sent before are part of what is cleared.
    forget();
    return m_port.clearInput();
}

bool EchoFilter::write(const QByteArray &bytes)
{
    if (!m_port.write(bytes))
        return false;
    if (m_mode != LineEchoMode::Off && !bytes.isEmpty()) {
        if (m_pending.size() == MaxPending)
            m_pending.removeFirst();
        m_pending.append(bytes);
    }
    return true;
}

void EchoFilter::take(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (m_pending.isEmpty()) {
            m_input.append(c);
            continue;
        }
        const QByteArray &echo = m_pending.first();
        if (m_mode == LineEchoMode::On || c == echo.at(m_held.size())) {
            m_held.append(c);
            if (m_held.size() == echo.size()) {
                m_pending.removeFirst();
                const QByteArray seen = m_held;
                m_held.clear();
                if (m_onEcho)
                    m_onEcho(seen);
            }
            continue;
        }
        // Not the echo (a reply may begin as its request does): input, held bytes first.
        m_input.append(m_held);
        m_held.clear();
        m_input.append(c);
    }
}

qint64 EchoFilter::bytesWaiting()
{
    // No echo to recognise: what came stays in the port until it is read.
    if (m_pending.isEmpty() && m_held.isEmpty())
        return m_input.size() + m_port.bytesWaiting();
    const qint64 waiting = m_port.bytesWaiting();
    if (waiting > 0)
        take(m_port.read(waiting));
    return m_input.size();
}

QByteArray EchoFilter::read(qint64 maxBytes)
{
    // Taken short (a time-out): what was held as a possible echo is input after all.
    if (m_input.size() < maxBytes && !m_held.isEmpty()) {
        m_input.append(m_held);
        m_held.clear();
        if (!m_pending.isEmpty())
            m_pending.removeFirst();
    }
    QByteArray bytes = m_input.left(maxBytes);
    m_input.remove(0, bytes.size());
    if (bytes.size() < maxBytes && m_pending.isEmpty() && m_held.isEmpty())
        bytes += m_port.read(maxBytes - bytes.size());
    return bytes;
}
