#pragma once

#include "scope/ScopePrint.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QImage;
class QLineEdit;
class QPainter;
class QPrinter;
class QRadioButton;
class PersonService;
class Shell;
struct AppSettings;

// The "Print scope" dialog: title, target (printer or metafile), colour or black,
// and what is printed besides the picture. It is hidden, not destroyed, between
// uses, so its choices stay while the scope window lives.
class PRINTSCO : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Cancelled = QStringLiteral("CANCEL");

    explicit PRINTSCO(Shell &shell, QWidget *parent = nullptr);

    // Shows the dialog and lets events run until it hides. The choices made with
    // "&Print", or nothing when the dialog was cancelled, or when closeRequested
    // reports that the scope window is closing (the dialog is then deleted).
    std::optional<PrintChoices> runDialog(bool analysisShown, const std::function<bool()> &closeRequested);

    // The title box's tag: "CANCEL" or the confirmed title.
    QString titleTag() const;
    // The options as they were when "&Print" was pressed.
    const PrintChoices &choices() const { return m_choices; }

    void ButtonPrint_Click();
    void ButtonCancel_Click();
    void ButtonPrinterSetup_Click();

signals:
    void hidden();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void placeOverMainWindow();

    Shell &m_shell;
    QLineEdit *m_title = nullptr;
    QRadioButton *m_onPrinter = nullptr;
    QRadioButton *m_onWmf = nullptr;
    QRadioButton *m_onCsv = nullptr;
    QRadioButton *m_onPng = nullptr;
    QRadioButton *m_onSvg = nullptr;
    QRadioButton *m_black = nullptr;
    QRadioButton *m_colour = nullptr;
    QCheckBox *m_driveType = nullptr;
    QCheckBox *m_driveSn = nullptr;
    QCheckBox *m_driveFirmware = nullptr;
    QCheckBox *m_driveAxis = nullptr;
    QCheckBox *m_date = nullptr;
    QCheckBox *m_time = nullptr;
    QCheckBox *m_trigger = nullptr;
    bool m_analysisShown = false;
    bool m_inPrinterSetup = false;
    bool m_activated = false;
    PrintChoices m_choices;
};

// The printed page drawn with a painter: layout units of 1/1440 inch, "Arial".
class PainterCanvas : public ScopeCanvas
{
public:
    explicit PainterCanvas(QPainter &painter);
    // Draws in the painter's own coordinates, scaled by the caller (a picture).
    struct NoDeviceScale {};
    PainterCanvas(QPainter &painter, NoDeviceScale);
    void setPen(const Pen &pen) override;
    void setFont(const Font &font) override;
    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const QVector<QPoint> &points) override;
    void filledRectangle(int left, int top, int right, int bottom) override;
    void text(int x, int y, const QString &text) override;
    int textWidth(const QString &text) override;

private:
    QPainter &m_painter;
};

// What the scope window hands to its "&Print" command.
struct ScopePrintSource
{
    std::function<ScopePicture()> picture;     // taken after the dialog
    std::function<bool()> analysisShown;
    std::function<bool()> closeRequested;
    std::function<void(bool)> showWaitPanel;   // BoxWaitPrint "Graph printing..."
};

// Prints the page on printer. When painting cannot begin the printer's fault is
// shown ("Warning", exclamation) and false returned.
bool PrintScopePage(QPrinter &printer, PersonService &person, const ScopePicture &picture,
                    const PrintChoices &choices);

// Export to a metafile: the save dialog, then the picture. False when cancelled
// or when the file could not be written (no message either way).
bool ExportScopePicture(AppSettings &settings, PersonService &person, const ScopePicture &picture,
                        const PrintChoices &choices, const std::function<void(bool)> &showWaitPanel);

// The exported picture (the metafile's layout) drawn on an image of that resolution.
QImage RenderScopePicture(const ScopePicture &picture, const PrintChoices &choices, double dotsPerInch);

// Export to the CSV, PNG or SVG file chosen as target: its save dialog (remembered
// with the metafile's folder and title), then the file. False when cancelled or not
// written (no message either way, as the metafile).
bool ExportScopeFile(AppSettings &settings, PersonService &person, const ScopePicture &picture,
                     const PrintChoices &choices, const std::function<void(bool)> &showWaitPanel);

// "&Print" of the scope window: runs the dialog (kept as a child of scopeWindow),
// then prints on the shell's printer or exports a metafile.
void RunScopePrint(Shell &shell, QWidget *scopeWindow, const ScopePrintSource &source);
