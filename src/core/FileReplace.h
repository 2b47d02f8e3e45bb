#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

// Replaces a file's whole content so that a failed write (full disk, size limit,
// vanished folder) leaves the old file byte for byte and reports the failure. Every
// file the program writes goes through here.
//
// The new content goes into a temporary file beside the target, every byte checked,
// the temporary flushed, then renamed over the target. When the temporary cannot be
// created (a folder the user may not write into, holding a file the user may write),
// the content is written into the file itself with the same checks, and on a failure
// the old bytes are put back.
class FileReplacer
{
public:
    explicit FileReplacer(const QString &path);
    ~FileReplacer();
    FileReplacer(const FileReplacer &) = delete;
    FileReplacer &operator=(const FileReplacer &) = delete;

    // Prepares the replacement; false (with errorString()) when the file cannot be
    // written at all. Opening early lets a command report a missing folder before work.
    [[nodiscard]] bool open();
    // Writes the whole content and puts it in place; false leaves the old file as it
    // was (and creates no new one). Opens first when open() was not called.
    [[nodiscard]] bool commit(const QByteArray &bytes);
    // Gives up: the old file stays as it was.
    void cancel();

    QString errorString() const { return m_error; }

private:
    bool commitDirect(const QByteArray &bytes);

    QString m_path;
    QSaveFile m_save;
    QFile m_direct;
    bool m_opened = false;
    bool m_writeInPlace = false;
    QString m_error;
};

// One-call form: false, with the failure text in *error when given, leaves the old file.
[[nodiscard]] bool ReplaceFileContent(const QString &path, const QByteArray &bytes, QString *error = nullptr);
