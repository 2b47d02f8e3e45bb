#pragma once

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class DriveLink;
class PersonService;
struct AppState;

// Saving the drive's parameters 0..95 to a parameter file and writing a file's
// parameters 0..63 back into the drive. The commands' dialogs (file choice, notes)
// belong to the caller, which passes their results; everything after them is here.
//
// Progress: each command sets ProgressTotal, then reports progressOpened (counter 0),
// progressStep for each step (the counter reaches ProgressTotal at the end) and
// progressClosed, so a progress window can follow without knowing the command.
class ParameterTransfer : public QObject
{
    Q_OBJECT
public:
    enum class SaveOutcome {
        Saved,
        ReadFailed,  // the drive did not deliver every parameter: the file is untouched
        FileFailed,  // the file could not be created or written: the file is untouched
    };
    enum class RecallOutcome {
        Recalled,    // both passes written and stored
        Stopped,     // the person stopped at a missing key: nothing stored
        FileFailed,  // the file could not be read: nothing written
    };

    static constexpr int SaveProgressTotal = 95;
    static constexpr int RecallProgressTotal = 127;

    ParameterTransfer(AppState &state, DriveLink &link, PersonService &person, QObject *parent = nullptr);

    // The date written on line 1; an invalid date (the default) means today.
    void setFileDate(const QDate &date) { m_fileDate = date; }

    // Refusals shown before any dialog: the drive must be online ("Drive not online !"),
    // and for a recall its torque must be disabled (the link shows that refusal).
    bool CanSaveParameters();
    bool CanRecallParameters();

    // Notes proposed for a file that is about to be overwritten (empty for a file of
    // another kind or a new file).
    static QString ProposedNotes(const QString &path);

    // Reads parameters 0..95 and writes them to path with the given notes. The file is
    // composed in memory and replaces the old one in one step only when everything
    // succeeded: a drive that stops answering, or a write that fails, leaves an
    // existing file exactly as it was and creates no new one.
    SaveOutcome SaveParametersToFile(const QString &path, const QString &notes);

    // Writes Param.0 .. Param.63 of the file into the drive, stores them, writes them
    // again and stores them again. A missing key asks whether to go on without it.
    // QuietWrite is set while it runs and always clear afterwards.
    RecallOutcome RecallParametersFromFile(const QString &path);

    // Writes only the given parameters (number → raw word, 0..63) in the recall's
    // order: all of them, store, all of them again, store. Parameters not given are
    // left alone in both passes. fileTitle names the source in the progress title.
    RecallOutcome WriteParameters(const QString &fileTitle, const QMap<int, int> &values);

signals:
    void progressOpened(const QString &title);
    void progressStep();
    void progressClosed();

private:
    // What the first pass does with a parameter: write the value it was given, leave
    // the parameter alone in both passes, or end the command before anything is stored.
    enum class FirstPass { Write, Skip, Stop };
    using ValueSource = std::function<FirstPass(int parameter, int &value)>;
    RecallOutcome WriteAndStoreTwice(const QString &progressTitle, const ValueSource &source);

    bool refuseOffline();
    void showError(const QString &text, const QString &title);

    DriveLink &m_link;
    AppState &m_state;
    PersonService &m_person;
    QDate m_fileDate;
};
