#pragma once

// Conditions a test can impose on file writes, as the field meets them: a disk that
// fills up half-way through a write, and a folder the user may not create files in.
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// While it lives, no file of this process may grow beyond `bytes`: a write past the
// limit comes back short, as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = rlim_t(bytes);
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};

// While it lives, the process acts as an ordinary user: permission bits count even when
// the tests run as root (the effective user becomes "nobody" and back again).
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = seteuid(NobodyId) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched && seteuid(0) != 0)
            qFatal("cannot return to the original user");
    }
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;
    // True when permission bits now stop writes.
    bool active() const { return geteuid() != 0; }

    static constexpr uid_t NobodyId = 65534;

private:
    bool m_switched = false;
};
#endif
