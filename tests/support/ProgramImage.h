#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Program images and the Intel HEX files other tools make of them, for the
// download tests.
namespace ProgramImage
{
// Bytes that differ from place to place and from the simulator's own program.
inline QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((seed * 131 + i * 7 + (i >> 7) * 13) & 0xFF);
    return b;
}

// Puts a firmware version stamp where the drive and the file keep it: the hex
// characters 10-13 of the 16 bytes at 0x2000 (image offset 0x2000 - base).
inline void Stamp(QByteArray &image, int version, int base = 0)
{
    const int at = 0x2000 - base + 4;
    Q_ASSERT(at >= 0 && at + 2 < image.size());
    if (at < 0 || at + 2 >= image.size())
        return;
    image[at] = char((quint8(image[at]) & 0xF0) | ((version >> 12) & 0x0F));
    image[at + 1] = char((version >> 4) & 0xFF);
    image[at + 2] = char(((version & 0x0F) << 4) | (quint8(image[at + 2]) & 0x0F));
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a tool; empty text on success, its complaint otherwise.
inline QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError())
               + process.errorString();
    return {};
}

// objcopy -I binary -O ihex of an image at address 0.
inline QString Objcopy(const QString &binary, const QString &hex)
{
    return Run(QStringLiteral("objcopy"), {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                                           QStringLiteral("ihex"), binary, hex});
}

// srec_cat of binaries, each at its offset, into one Intel HEX file.
inline QString SrecCat(const QList<QPair<QString, int>> &binaries, const QString &hex)
{
    QStringList arguments;
    for (const auto &[file, offset] : binaries)
        arguments << file << QStringLiteral("-binary") << QStringLiteral("-offset") << QString::number(offset);
    arguments << QStringLiteral("-o") << hex << QStringLiteral("-intel");
    return Run(QStringLiteral("srec_cat"), arguments);
}
} // namespace ProgramImage
