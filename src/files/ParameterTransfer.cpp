#include "files/ParameterTransfer.h"
#include "core/Profile.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "core/FileReplace.h"
#include "core/PersonService.h"
#include "files/ParameterFile.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "params/ValueFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace
{
const QString ErrorTitle = QStringLiteral("ERROR");
// Run-time errors of the platform (files) carry this title.
const QString RunTimeErrorTitle = QStringLiteral(" ERROR ");

// Description of a file that cannot be opened. Qt often says only "Unknown error"
// (a missing folder, a folder given as the file): name the cause where it is plain.
QString FileErrorText(const QString &path, const QString &platformText, bool writing)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (info.isDir())
        return shown + QStringLiteral(" is a folder");
    if (!info.absoluteDir().exists())
        return QStringLiteral("Path not found: ") + QDir::toNativeSeparators(info.absolutePath());
    if (writing && !info.exists() && !QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("Permission denied: ") + shown;
    if (platformText.isEmpty() || platformText == QLatin1String("Unknown error"))
        return (writing ? QStringLiteral("Cannot write ") : QStringLiteral("Cannot read ")) + shown;
    return platformText;
}
} // namespace

ParameterTransfer::ParameterTransfer(AppState &state, DriveLink &link, PersonService &person, QObject *parent)
    : QObject(parent), m_link(link), m_state(state), m_person(person)
{
}

void ParameterTransfer::showError(const QString &text, const QString &title)
{
    m_person.showMessage(text, title, PersonService::Icon::Exclamation);
}

bool ParameterTransfer::refuseOffline()
{
    if (m_state.session.DriveOnline)
        return false;
    showError(QStringLiteral("Drive not online !\nFunction unavailable "), ErrorTitle);
    return true;
}

bool ParameterTransfer::CanSaveParameters()
{
    return !refuseOffline();
}

bool ParameterTransfer::CanRecallParameters()
{
    return !refuseOffline() && !m_link.IsTorqueEnabled();
}

QString ParameterTransfer::ProposedNotes(const QString &path)
{
    return ParameterFile::ReadNotes(path);
}

ParameterTransfer::SaveOutcome ParameterTransfer::SaveParametersToFile(const QString &path, const QString &notes)
{
    DriveSession &session = m_state.session;
    const QString title = QFileInfo(path).fileName();
    m_state.flags.ProgressTotal = SaveProgressTotal;

    // The identity is taken before the read: a failed read re-identifies the drive.
    ParameterFile::Header header;
    header.fileTitle = title;
    header.date = ParameterFile::DateText(m_fileDate.isValid() ? m_fileDate : QDate::currentDate());
    header.driveModel = LastWord(m_state.captions.DriveType);
    header.serialNumber = session.SerialNumber;
    header.firmwareVersion = session.FirmwareVersion;
    header.notes = notes;

    // Opened before the drive is read, so that a missing or closed folder is reported
    // at once; the old file stays in place until commit().
    FileReplacer file(path);
    if (QFileInfo(path).isDir() || !file.open()) {
        showError(FileErrorText(path, file.errorString(), true), RunTimeErrorTitle);
        return SaveOutcome::FileFailed;
    }
    emit progressOpened(QStringLiteral("Save Drive parameters in file ") + title);

    const auto stepping = connect(&m_link, &DriveLink::progressWindowStep, this, &ParameterTransfer::progressStep);
    const bool read = m_link.ReadParameterList(session.AxisNumber, m_state.lists.ParameterFileList,
                                               ParameterFile::SavedCount - 1);
    disconnect(stepping);
    if (!read) {
        file.cancel();
        showError(QStringLiteral("Error during parameter reading"), ErrorTitle);
        emit progressClosed();
        return SaveOutcome::ReadFailed;
    }

    ParameterFile::DriveValues drive;
    drive.values = m_state.lastRead;
    drive.motorType = session.MotorType;
    drive.feedbackType = session.FeedbackType;
    drive.extendedPolePairs = session.ExtendedPolePairs;
    if (drive.feedbackType == 2) {
        const ReadResult kind = m_link.ReadParameter(session.AxisNumber, 14);
        if (kind.isValue())
            drive.hiperfaceType = kind.toInt();
    }

    const QByteArray bytes = ParameterFile::Compose(header, drive, m_state.catalogue);
    if (!file.commit(bytes)) {
        showError(QStringLiteral("Error in file update"), ErrorTitle);
        emit progressClosed();
        return SaveOutcome::FileFailed;
    }
    // The file now holds the drive's state as read: the editor marks what changes from here.
    m_state.stored.savedToFile(session, m_state.lastRead, ParameterFile::SavedCount);
    emit progressClosed();
    return SaveOutcome::Saved;
}

ParameterTransfer::RecallOutcome ParameterTransfer::RecallParametersFromFile(const QString &path)
{
    using namespace ParameterFile;
    const QString title = QFileInfo(path).fileName();

    const Profile::FileBytes read = Profile::ReadFileBytes(path);
    if (!read.bytes) {
        showError(read.tooLarge ? QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ")
                                      + Profile::TooLargeText()
                                : FileErrorText(path, read.error, false),
                  RunTimeErrorTitle);
        return RecallOutcome::FileFailed;
    }
    Profile::Document file;
    file.setBytes(*read.bytes);

    const QString progressTitle =
        QStringLiteral("Write parameters values from file ") + title + QStringLiteral(" in the drive");
    return WriteAndStoreTwice(progressTitle, [&](int i, int &value) {
        // A value without a number is no value: asked about like a missing key,
        // never written as 0.
        if (const std::optional<int> word = RecalledWord(ReadValue(file, i))) {
            value = *word;
            return FirstPass::Write;
        }
        const QString question = QStringLiteral("File ") + title + QStringLiteral(" not includes ")
            + QStringLiteral("parameter ") + QString::number(i) + QStringLiteral(" value") + u'\n'
            + QStringLiteral("Continue ?");
        const auto answer = m_person.showMessage(question, QStringLiteral("Warning"), PersonService::Icon::Question,
                                                 PersonService::Buttons::YesNo);
        return answer == PersonService::Answer::Yes ? FirstPass::Skip : FirstPass::Stop;
    });
}

ParameterTransfer::RecallOutcome ParameterTransfer::WriteParameters(const QString &fileTitle,
                                                                    const QMap<int, int> &values)
{
    const QString progressTitle =
        QStringLiteral("Write parameters values from file ") + fileTitle + QStringLiteral(" in the drive");
    return WriteAndStoreTwice(progressTitle, [&values](int i, int &value) {
        const auto found = values.constFind(i);
        if (found == values.constEnd())
            return FirstPass::Skip;
        value = *found;
        return FirstPass::Write;
    });
}

ParameterTransfer::RecallOutcome ParameterTransfer::WriteAndStoreTwice(const QString &progressTitle,
                                                                       const ValueSource &source)
{
    using namespace ParameterFile;
    DriveSession &session = m_state.session;
    ProcessFlags &flags = m_state.flags;

    QuietWriteScope quiet(flags);
    flags.ProgressTotal = RecallProgressTotal;
    emit progressOpened(progressTitle);

    const int axis = session.AxisNumber;
    std::array<int, RecalledCount> written{};
    std::array<bool, RecalledCount> skipped{};
    for (int i = 0; i < RecalledCount; ++i) {
        if (i > 0)
            emit progressStep();
        switch (source(i, written[i])) {
        case FirstPass::Write:
            m_link.WriteParameter(axis, written[i], i);
            break;
        case FirstPass::Skip:
            skipped[i] = true;
            break;
        case FirstPass::Stop:
            // What was written stays in the drive's working set; nothing is stored.
            quiet.end();
            emit progressClosed();
            return RecallOutcome::Stopped;
        }
    }

    // Storing the drive word can make the drive reconfigure other parameters; the
    // second pass puts them back to the file's values. An EnDat encoder needs 5 s
    // to start again after the store.
    m_link.SendCommand(axis, QByteArrayLiteral("ST"));
    m_link.WaitSeconds(session.FeedbackType == 4 ? 5.0 : 0.1);
    m_link.ClearInput();

    for (int i = 0; i < RecalledCount; ++i) {
        emit progressStep();
        if (!skipped[i])
            m_link.WriteParameter(axis, written[i], i);
    }

    m_link.SendCommand(axis, QByteArrayLiteral("ST"));
    m_link.WaitSeconds(0.1);
    m_link.ClearInput();

    // The stored state: the values written (the drive word only as the drive reads it
    // back), and whatever was not written as the drive shows it next.
    m_state.stored.storedInDrive(session);
    for (int i = 1; i < RecalledCount; ++i) {
        if (!skipped[i])
            m_state.stored.setKnown(i, written[i]);
    }

    flags.ParametersStored = true;
    flags.UnsavedChanges = false;
    quiet.end();
    flags.LastWrittenParameter = -1;
    emit progressClosed();
    return RecallOutcome::Recalled;
}
