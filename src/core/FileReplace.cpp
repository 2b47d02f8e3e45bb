#include "core/FileReplace.h"

#include <QFileInfo>

FileReplacer::FileReplacer(const QString &path) : m_path(path), m_save(path), m_direct(path) {}

FileReplacer::~FileReplacer()
{
    cancel();
}

bool FileReplacer::open()
{
    if (m_opened)
        return true;
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile()) {
        m_error = QStringLiteral("Is not a regular file");
        return false;
    }
    // Unbuffered: a short write then shows in write()'s count at once; through a buffer
    // the loss would only show at the final flush.
    if (m_save.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_opened = true;
        return true;
    }
    m_error = m_save.errorString();
    // No temporary beside the file: replace the content of the file itself, which a
    // plain overwrite could do as well. The file is not truncated here, so that its old
    // content can be put back when the write fails.
    if (info.isFile() && info.isWritable() && m_direct.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_writeInPlace = true;
        m_opened = true;
        m_error.clear();
        return true;
    }
    return false;
}

bool FileReplacer::commit(const QByteArray &bytes)
{
    if (!open())
        return false;
    if (m_writeInPlace)
        return commitDirect(bytes);
    if (m_save.write(bytes) != bytes.size()) {
        m_error = m_save.errorString();
        m_save.cancelWriting();
        m_opened = false;
        return false;
    }
    // commit() flushes and closes the temporary and renames it only when that worked.
    const bool committed = m_save.commit();
    if (!committed)
        m_error = m_save.errorString();
    m_opened = false;
    return committed;
}

bool FileReplacer::commitDirect(const QByteArray &bytes)
{
    const QByteArray old = m_direct.readAll();
    bool written = m_direct.error() == QFileDevice::NoError && m_direct.seek(0)
        && m_direct.write(bytes) == bytes.size() && m_direct.flush() && m_direct.resize(bytes.size());
    if (!written) {
        m_error = m_direct.errorString();
        // The old content fitted before; put it back as it was.
        m_direct.unsetError();
        if (m_direct.seek(0) && m_direct.write(old) == old.size())
            m_direct.resize(old.size());
    }
    m_direct.close();
    if (written && m_direct.error() != QFileDevice::NoError) {
        m_error = m_direct.errorString();
        written = false;
    }
    m_opened = false;
    m_writeInPlace = false;
    return written;
}

void FileReplacer::cancel()
{
    if (!m_opened)
        return;
    if (m_writeInPlace)
        m_direct.close();
    else
        m_save.cancelWriting();
    m_opened = false;
    m_writeInPlace = false;
}

bool ReplaceFileContent(const QString &path, const QByteArray &bytes, QString *error)
{
    FileReplacer file(path);
    const bool done = file.commit(bytes);
    if (!done && error)
        *error = file.errorString();
    return done;
}
