/*
 * Builds two arrays of raw words for parameters 0..SavedCount-1, one from a saved parameter file
 * and one from the drive, and lists where they differ. FileWords parses the file through
 * ParameterFile's reader. DriveWords, used by ReadDrive, turns the pole-pair count kept in entry 0
 * back into the full drive word, so both sides hold parameter 0 alike. Differences keeps both raw
 * words and their formatted values.
 */
#include "files/ParameterComparison.h"

#include "app/AppState.h"
#include "core/Profile.h"
#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

namespace ParameterComparison
{
Words FileWords(const QByteArray &bytes)
{
    Profile::Document file;
    file.setBytes(bytes);
    Words words;
    for (int n = 0; n < ParameterFile::SavedCount; ++n)
        words[n] = ParameterFile::RecalledWord(ParameterFile::ReadValue(file, n));
    return words;
}

Words DriveWords(const LastReadValues &values, const DriveSession &session)
{
    Words words;
    // values[0] holds only the pole-pair count, so the word is rebuilt from it and the session's
    // motor and feedback fields, then held in 16 bits as a file word is.
    words[0] = qint16(quint16(ParameterFile::RebuildDriveWord(values[0], session.MotorType, session.FeedbackType,
                                                               session.ExtendedPolePairs)));
    for (int n = 1; n < ParameterFile::SavedCount; ++n)
        words[n] = values[n];
    return words;
}

int PolePairsOf(int driveWord)
{
    const int word = quint16(driveWord);
    // Bits 12..13 become bits 4..5 of the count: 0x9003 gives 3 | 16 = 19. The motor and feedback
    // bits and bit 15 are dropped.
    return (word & 0x000F) | ((word >> 12) & 0x3) << 4;
}

QString ValueText(const ParameterCatalogue &catalogue, int parameter, std::optional<int> raw)
{
    if (!raw)
        return QString();
    // The drive word shows what the editor shows of it: the pole-pair count.
    const int shown = parameter == 0 ? PolePairsOf(*raw) : *raw;
    return FormatParameterValue(catalogue, shown, parameter).trimmed();
}

QVector<Difference> Differences(const Words &drive, const Words &file, const ParameterCatalogue &catalogue)
{
    QVector<Difference> differences;
    for (int n = 0; n < ParameterFile::SavedCount; ++n) {
        // Two empty words count as equal, so a parameter missing on both sides is not listed.
        if (drive[n] == file[n])
            continue;
        Difference d;
        d.parameter = n;
        const QString name = catalogue.name(n).trimmed();
        // A trimmed name of three characters or fewer is left empty.
        d.name = name.size() > 3 ? name : QString();
        d.driveRaw = drive[n];
        d.fileRaw = file[n];
        d.driveValue = ValueText(catalogue, n, drive[n]);
        d.fileValue = ValueText(catalogue, n, file[n]);
        d.writable = n < ParameterFile::RecalledCount && file[n].has_value();
        differences.append(d);
    }
    return differences;
}

std::optional<Words> ReadDrive(AppState &state, DriveLink &link)
{
    if (!link.ReadParameterList(state.session.AxisNumber, state.lists.ParameterFileList,
                                ParameterFile::SavedCount - 1))
        return std::nullopt;
    // A failed read returns before the stored-state tracker is updated; on success it follows the
    // stores sent, then notes the reads, before the words are built from state.lastRead.
    state.stored.followStores(state.flags.StoresSent, state.session);
    state.stored.noteReads(state.lists.ParameterFileList, state.lastRead);
    return DriveWords(state.lastRead, state.session);
}
}
