// The looks: every drawn picture (tool bar icons, traffic lights, the drive on the
// background, the scope screens, the loop diagram) legible in the light palette and
// in a dark one, measured as WCAG contrast against what it is drawn on; pictures
// drawn again when the palette changes; the background drive showing the drive's
// state; pictures at full resolution and the main window's controls apart (this
// test runs a second time with QT_SCALE_FACTOR=2). With VANTOR_SCREENSHOT_DIR set it
// also saves the windows as PNG files there.
#include "Controls.h"
#include "FirmwareCatalogue.h"
#include "ScopeMeasureWorld.h"
#include "SimApplication.h"
#include "PtyWorld.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "connection/ui/DRVINFO.h"
#include "download/ui/Monitor.h"
#include "editor/ui/Param.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "scope/EightChannelRecord.h"
#include "scope/RecordFile.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/PRINTSCO.h"
#include "scope/ui/Scope8ca.h"
#include "scope/ui/ScopeWidgets.h"
#include "scope/ui/Viewer.h"
#include "setup/ui/ADJUST.h"
#include "setup/ui/MOTOR.h"
#include "setup/ui/SCHEMA.h"
#include "setup/ui/SINCOSAD.h"
#include "shell/ui/BackGRD.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/QtPersonService.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"
#include "tuning/ui/StepResponse.h"
#include "views/ui/LivePlot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace
{
constexpr qint64 Ms = 1000;

// A typical dark desktop palette.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2d, 0x2d, 0x2d), text(0xe8, 0xe8, 0xe8), base(0x1e, 0x1e, 0x1e);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x3e));
    p.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    return p;
}

// The palette the platform gave the application at start: the light look.
const QPalette &LightPalette()
{
    static const QPalette light = QApplication::palette();
    return light;
}

// The application's palette for one scope of a test.
struct LookGuard
{
    explicit LookGuard(bool dark)
    {
        QApplication::setPalette(dark ? DarkPalette() : LightPalette());
        QCoreApplication::processEvents();
    }
    ~LookGuard()
    {
        QApplication::setPalette(LightPalette());
        QCoreApplication::processEvents();
    }
};

QColor Over(QRgb pixel, const QColor &background)
{
    const double a = qAlpha(pixel) / 255.0;
    return QColor(qRound(qRed(pixel) * a + background.red() * (1 - a)),
                  qRound(qGreen(pixel) * a + background.green() * (1 - a)),
                  qRound(qBlue(pixel) * a + background.blue() * (1 - a)));
}

// How well a picture with transparency stands out on its background: along every row
// and column, from both ends, the strongest contrast among the first four opaque
// pixels (the outline and what lies just inside it); the median of them all.
double SilhouetteContrast(const QPixmap &picture, const QColor &background)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QList<double> edges;
    const auto scan = [&](int count, int length, auto pixelAt) {
        for (int line = 0; line < count; ++line) {
            for (int direction : {1, -1}) {
                int k = direction > 0 ? 0 : length - 1;
                while (k >= 0 && k < length && qAlpha(pixelAt(line, k)) < 128)
                    k += direction;
                if (k < 0 || k >= length)
                    continue;
                double best = 1;
                for (int i = 0; i < 4 && k >= 0 && k < length; ++i, k += direction)
                    best = qMax(best, Looks::Contrast(Over(pixelAt(line, k), background), background));
                edges << best;
            }
        }
    };
    scan(image.height(), image.width(), [&](int y, int x) { return image.pixel(x, y); });
    scan(image.width(), image.height(), [&](int x, int y) { return image.pixel(x, y); });
    if (edges.isEmpty())
        return 1;
    std::sort(edges.begin(), edges.end());
    return edges[edges.size() / 2];
}

QColor MostFrequent(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

// Text or lines on a flat background: how many pixels differ from it, and how many
// of those reach ratio against it (the cores of strokes; the smoothed fringe does not).
struct Ink
{
    QColor background;
    int pixels = 0;
    int legible = 0;
};

Ink MeasureInk(const QImage &image, const QRect &area, double ratio = 3.0, const QList<QRect> &skip = {})
{
    Ink ink;
    ink.background = MostFrequent(image, area);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::any_of(skip.begin(), skip.end(), [x, y](const QRect &r) { return r.contains(x, y); }))
                continue;
            const QColor colour(image.pixel(x, y));
            if (colour == ink.background)
                continue;
            ++ink.pixels;
            if (Looks::Contrast(colour, ink.background) >= ratio)
                ++ink.legible;
        }
    }
    return ink;
}

QImage Grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A widget's rectangle in device pixels of a grab of ancestor.
QRect DeviceRect(QWidget *widget, QWidget *ancestor, qreal ratio)
{
    const QRect r(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
    return QRect(qFloor(r.x() * ratio), qFloor(r.y() * ratio), qCeil(r.width() * ratio), qCeil(r.height() * ratio));
}

// Each named control of window, as grabbed in image, holds at least minimum pixels
// that stand out 3:1 from its background (inset: device pixels left out at its edges).
void VerifyLegible(const QImage &image, QWidget *window, std::initializer_list<const char *> names, int minimum, int inset = 0)
{
    const qreal ratio = window->devicePixelRatioF();
    for (const char *name : names) {
        QWidget *control = Child<QWidget>(window, QString::fromLatin1(name));
        const Ink ink = MeasureInk(image, DeviceRect(control, window, ratio).adjusted(inset, inset, -inset, -inset));
        QVERIFY2(ink.legible >= minimum, qPrintable(QStringLiteral("%1: %2 of %3").arg(QLatin1String(name)).arg(ink.legible).arg(ink.pixels)));
    }
}

// Pixels of image within distance of colour.
int PixelsNear(const QImage &image, const QColor &colour, int distance = 12)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAbs(qRed(line[x]) - colour.red()) + qAbs(qGreen(line[x]) - colour.green())
                    + qAbs(qBlue(line[x]) - colour.blue()) <= distance)
                ++count;
        }
    }
    return count;
}

void SaveShot(QWidget *widget, const QString &name, bool dark)
{
    const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const qreal ratio = widget->devicePixelRatioF();
    const QString file = QStringLiteral("%1/%2-%3@%4.png")
                             .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .arg(qRound(ratio));
    QVERIFY2(widget->grab().save(file), qPrintable(file));
}

// From the leftmost to the rightmost pixel in area that stands out from its most
// frequent colour.
int InkWidth(const QImage &image, const QRect &area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QColor background = MostFrequent(rgb, area);
    int left = area.right() + 1, right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Looks::Contrast(QColor(rgb.pixel(x, y)), background) >= 1.5) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

void SaveImage(const QImage &image, const QString &name, bool dark, qreal ratio)
{
    const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString file = QStringLiteral("%1/%2-%3@%4.png")
                             .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .arg(qRound(ratio));
    QVERIFY2(image.save(file), qPrintable(file));
}

void Type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The whole program on the simulated drive, the main window at a desktop's size.
struct Program : SimApplication
{
    Program() : SimApplication(UniqueInstanceName(QStringLiteral("looks"))) {}
    bool start()
    {
        if (!launch())
            return false;
        mainWindow().showNormal();
        mainWindow().resize(1280, 800);
        QCoreApplication::processEvents();
        return true;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            mainWindow().TimerOnOffLineTest_Timer();
    }
    BackGRD *background() { return mainWindow().background(); }
    QLabel *drive() { return Child<QLabel>(background(), QStringLiteral("ImgDrive")); }
    QWidget *toolbar() { return Child<QWidget>(&mainWindow(), QStringLiteral("Toolbar")); }
    QColor toolbarColour()
    {
        const QImage bar = Grab(toolbar());
        return QColor(bar.pixel(1, bar.height() / 2));
    }
};

const char *const ToolButtons[] = {"ButtonParametersUtility", "ButtonSaveParamInFile", "ButtonReadParamFromFile",
                                   "ButtonSaveParamInFlash", "ButtonResetDrive", "ButtonScope", "ButtonMonitor",
                                   "ButtonAlarmStatus", "ButtonAutomaticMode", "ButtonLoopSchema"};

// The two-channel scope with a measured speed step on both channels.
struct ScopeWorld : ScopeMeasureWorld
{
    Oscillo *scope = scopeInFrame();
    QMdiSubWindow *frame = qobject_cast<QMdiSubWindow *>(scope->parentWidget());

    ScopeWorld() { frame->resize(TwipsToPixels(13200, frame), TwipsToPixels(8100, frame)); }

    bool measure()
    {
        Type(Child<QLineEdit>(scope, QStringLiteral("TxtParamCh1")), QStringLiteral("68"));
        Type(Child<QLineEdit>(scope, QStringLiteral("TxtParamCh2")), QStringLiteral("67"));
        // Both traces magnified so the step fills the screen.
        for (int i = 0; i < 4; ++i)
            Child<QToolButton>(scope, QStringLiteral("ButtonCh1SpinDown"))->click();
        Child<QToolButton>(scope, QStringLiteral("ButtonCh2Spindown"))->click();
        Type(Child<QLineEdit>(scope, QStringLiteral("TxtScaleTime")), QStringLiteral("5"));
        // Triggered by the speed passing 5 RPM, two divisions of it before the trigger.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Child<QLabel>(scope, QStringLiteral("LblTrigOn")), &press);
        Type(Child<QLineEdit>(scope, QStringLiteral("TxtTriggerLevel")), QStringLiteral("5"));
        Type(Child<QLineEdit>(scope, QStringLiteral("TxtPretriggPosition")), QStringLiteral("2"));
        Child<QPushButton>(scope, QStringLiteral("ButtonSingleShoot"))->click();
        transport.virtualClock().advanceBy(30 * Ms);
        link.WriteParameter(1, 4324, 50); // a step to 1000 RPM
        if (!collect(scope))
            return false;
        QCoreApplication::processEvents();
        return scope->display().drawnTraceCount() == 2;
    }
    QWidget *graph() { return Child<QWidget>(scope, QStringLiteral("PictGraph")); }
};

// The eight-channel scope showing a record file.
struct EightWorld : ShellWorld
{
    Scope8ca *scope = nullptr;
    QMdiSubWindow *frame = nullptr;

    EightWorld()
    {
        link.ConnectDrive();
        shell.mainWidth = 40000;
        EightChannelRecord record;
        for (int k = 0; k < 10; ++k)
            for (int c = 0; c < 8; ++c)
                record.words[size_t(8 * k + c)] = qint16((c + 1) * 1500 * (k % 2 ? -1 : 1) + k * 300 * c);
        record.options = EightChannel::RecorderOptions;
        record.driveType = 4010;
        record.firmware = 3001;
        const QString file = folder.filePath(QStringLiteral("LOOK.SPY"));
        RecordFile::Store(file, record);
        scope = new Scope8ca(shell, WindowRowOf(WindowKind::EightChannelScope), WindowRowOf(WindowKind::PictureViewer));
        frame = shell.area().addSubWindow(scope);
        shell.area().resize(1100, 700);
        shell.area().show();
        frame->show();
        person.fileAnswers.enqueue(QDir::toNativeSeparators(file));
        Child<QPushButton>(scope, QStringLiteral("ButtonRecallTrace"))->click();
        QCoreApplication::processEvents();
    }
    QWidget *graph() { return Child<QWidget>(scope, QStringLiteral("PictGraph")); }
    // Runs once the measure is started, before its record comes.
    std::function<void()> whileMeasuring;
};

// A picture drawn straight onto a flat background, as a picture with transparency:
// the background's pixels, and those too close to it to be seen (a soft shadow, the
// smoothed fringe), made transparent.
QPixmap CutOut(const QImage &image, const QColor &background)
{
    QImage cut = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            if (Looks::Contrast(QColor(cut.pixel(x, y)), background) < 1.25)
                cut.setPixel(x, y, qRgba(0, 0, 0, 0));
    return QPixmap::fromImage(cut);
}

// The loop diagram on a drive with the speed loop.
struct DiagramWorld : ShellWorld
{
    SCHEMA *diagram = nullptr;
    QMdiSubWindow *frame = nullptr;

    DiagramWorld()
    {
        link.ConnectDrive();
        diagram = new SCHEMA(shell, WindowRowOf(WindowKind::LoopDiagram));
        frame = shell.area().addSubWindow(diagram);
        shell.area().resize(1100, 700);
        shell.area().show();
        frame->show();
        frame->resize(frame->sizeHint());
        diagram->Form_Activate();
        QCoreApplication::processEvents();
    }
};

// How far the window's frame reaches below its lowest visible control, in pixels
// (negative when a control is cut off at the bottom).
int BandBelowControls(QWidget *form)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QWidget *outer = sub ? static_cast<QWidget *>(sub) : form;
    int lowest = 0;
    for (QWidget *child : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(form))
            lowest = qMax(lowest, child->mapTo(outer, QPoint(0, child->height())).y());
    return outer->height() - outer->contentsMargins().bottom() - lowest;
}

// Every caption of a label or button whole: none narrower than its text asks.
void VerifyCaptionsWhole(QWidget *form)
{
    QStringList cut; // every cut caption, so one run shows them all
    for (QWidget *control : form->findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(control);
        auto *button = qobject_cast<QAbstractButton *>(control);
        const bool caption = (button && !button->text().isEmpty()) || (label && !label->text().isEmpty() && !label->wordWrap());
        if (!control->isVisibleTo(form) || !caption)
            continue;
        if (control->sizeHint().width() > control->width())
            cut << QStringLiteral("%1 \"%2\": %3 in %4").arg(control->objectName(), label ? label->text() : button->text())
                       .arg(control->sizeHint().width()).arg(control->width());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void AddLooks()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}
} // namespace

class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LightPalette(); // remembered before any test changes it
        QVERIFY(!Looks::IsDark());
        QVERIFY(Looks::IsDark(DarkPalette()));
    }

    void followsTheDesktopTheme()
    {
        // The platform's palette, whatever the application set before.
        QApplication::setPalette(DarkPalette());
        QCOMPARE(Looks::DesktopPalette().color(QPalette::Window), LightPalette().color(QPalette::Window));

        // A dark desktop is followed as it is; a light one gets the program's light look.
        QPalette desktop = DarkPalette();
        std::unique_ptr<QObject> follower(Looks::FollowDesktop([&desktop] { return desktop; }));
        QCOMPARE(QApplication::palette().color(QPalette::Window), DarkPalette().color(QPalette::Window));
        // The desktop's theme changes while a window is open: the change reaches the window.
        QWidget window;
        window.show();
        const auto themeChanges = [&window] {
            QEvent change(QEvent::ThemeChange);
            QCoreApplication::sendEvent(&window, &change);
        };
        desktop = LightPalette();
        themeChanges();
        QTRY_VERIFY(!Looks::IsDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xf3, 0xf5, 0xf8));
        QCOMPARE(QApplication::palette(), Looks::LightLook(*QApplication::style()));
        desktop = DarkPalette();
        themeChanges();
        QTRY_VERIFY(Looks::IsDark());
        QCOMPARE(QApplication::palette().color(QPalette::Base), DarkPalette().color(QPalette::Base));

        follower.reset();
        QApplication::setPalette(LightPalette());
    }

    void contrastArithmetic_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x2d, 0x2d, 0x2d) << QColor(0x2d, 0x2d, 0x2d) << 1.0;
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
        QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    }
    void contrastArithmetic()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(Looks::Contrast(a, b) - ratio) < 0.02, qPrintable(QString::number(Looks::Contrast(a, b))));
        QCOMPARE(Looks::Contrast(a, b), Looks::Contrast(b, a));
        // Legible keeps a colour that is legible already and mends one that is not.
        const QColor mended = Looks::Legible(a, b);
        if (Looks::Contrast(a, b) >= 3)
            QCOMPARE(mended, a);
        else
            QVERIFY(Looks::Contrast(mended, b) >= 3);
    }

    void toolBarPictures_data() { AddLooks(); }
    void toolBarPictures()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        Program p;
        QVERIFY(p.start());
        const QColor bar = p.toolbarColour();
        QCOMPARE(Looks::IsDark(QPalette(bar)), dark);
        for (const char *name : ToolButtons) {
            auto *button = Child<QToolButton>(&p.mainWindow(), QString::fromLatin1(name));
            const QPixmap icon = button->icon().pixmap(button->iconSize(), button->devicePixelRatioF());
            const double contrast = SilhouetteContrast(icon, bar);
            QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(contrast)));
        }
        for (const char *light : {"TL_RED", "TL_GN", "TL_OR"}) {
            const QPixmap picture = Child<QLabel>(&p.mainWindow(), QString::fromLatin1(light))->pixmap();
            const double contrast = SilhouetteContrast(picture, bar);
            QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(light)).arg(contrast)));
        }
        // The panels' texts on their cards.
        const QImage window = Grab(&p.mainWindow());
        const qreal ratio = p.mainWindow().devicePixelRatioF();
        for (const char *label : {"BoxDriveInfo_LblDriveType", "LblDriveFirmware", "BoxMotor_LblMotorType"}) {
            QWidget *w = Child<QWidget>(&p.mainWindow(), QString::fromLatin1(label));
            const Ink ink = MeasureInk(window, DeviceRect(w, &p.mainWindow(), ratio));
            QVERIFY2(ink.legible >= 20, qPrintable(QStringLiteral("%1: %2 of %3").arg(QLatin1String(label)).arg(ink.legible).arg(ink.pixels)));
        }
        p.ticks(4); // the drive on the background shows "rdy"
        SaveShot(&p.mainWindow(), QStringLiteral("main"), dark);
    }

    void backgroundDrive_data() { AddLooks(); }
    void backgroundDrive()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        Program p;
        QVERIFY(p.start());
        p.ticks(4);
        QLabel *drive = p.drive();
        QVERIFY(drive->isVisible());
        // The background just left of the drive, at its middle.
        const QImage background = Grab(p.background());
        const qreal ratio = p.background()->devicePixelRatioF();
        const QPoint beside((drive->x() - 4) * ratio, (drive->y() + drive->height() / 2) * ratio);
        const QColor ground(background.pixel(beside));
        QCOMPARE(Looks::IsDark(QPalette(ground)), dark);
        const double contrast = SilhouetteContrast(drive->pixmap(), ground);
        QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
    }

    void driveDisplayFollowsTheDrive()
    {
        Program p;
        QVERIFY(p.start());
        // The display's glass, in the picture's 300 × 500 grid.
        const auto glass = [&p] {
            const QImage image = p.drive()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            const double sx = image.width() / 300.0, sy = image.height() / 500.0;
            return image.copy(QRect(qRound(64 * sx), qRound(124 * sy), qRound(120 * sx), qRound(54 * sy)));
        };
        const auto lit = [](const QImage &image, QColor colour) { return PixelsNear(image, colour, 60); };
        const QColor green(0x6c, 0xf0, 0x9a), red(0xff, 0x4a, 0x3d);

        p.ticks(4);
        QCOMPARE(p.background()->driveDisplay().state, DriveDisplay::State::Ready);
        QCOMPARE(p.background()->driveDisplay().text, QStringLiteral("rdy"));
        QVERIFY(lit(glass(), green) > 20);
        QCOMPARE(lit(glass(), red), 0);
        // Nothing new to show: the large picture is not drawn again.
        const qint64 drawn = p.drive()->pixmap().cacheKey();
        p.ticks(4);
        QCOMPARE(p.drive()->pixmap().cacheKey(), drawn);

        // Over temperature (alarm bit 3, "4 - Internal Over temperature").
        p.line.axis(1)->setParameter(65, 0x0008);
        p.ticks(4);
        QCOMPARE(p.background()->driveDisplay().state, DriveDisplay::State::Alarm);
        QCOMPARE(p.background()->driveDisplay().text, QStringLiteral("4"));
        QVERIFY(lit(glass(), red) > 20);
        QCOMPARE(lit(glass(), green), 0);
        SaveShot(&p.mainWindow(), QStringLiteral("main-alarm"), false);

        // The drive silent: offline, the display unlit.
        p.line.axis(1)->setParameter(65, 0);
        p.line.injectFault(SimLine::FaultKind::Silent, 1, p.loopback.virtualClock().nowUs());
        p.ticks(4);
        QVERIFY(!p.app->state().session.DriveOnline);
        QCOMPARE(p.background()->driveDisplay().state, DriveDisplay::State::Dark);
        QCOMPARE(lit(glass(), red), 0);
        QCOMPARE(lit(glass(), green), 0);

        // Back: "rdy" again.
        p.line.injectFault(SimLine::FaultKind::Silent, 0, p.loopback.virtualClock().nowUs());
        p.ticks(8);
        QCOMPARE(p.background()->driveDisplay().text, QStringLiteral("rdy"));
        QVERIFY(lit(glass(), green) > 20);
    }

    void scopeScreen_data() { AddLooks(); }
    void scopeScreen()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ScopeWorld w;
        QVERIFY(w.measure());
        const QImage graph = Grab(w.graph());
        const QColor paper = MostFrequent(graph, graph.rect());
        QCOMPARE(Looks::IsDark(QPalette(paper)), dark);
        // The grid: faint guide lines in the light look (as they always were), clear
        // ones on the dark screen.
        QCOMPARE(PixelsNear(graph, ScopeLook::Grid(), 0) > 100, true);
        const double grid = Looks::Contrast(ScopeLook::Grid(), paper);
        QVERIFY2(grid >= (dark ? 3.0 : 1.5), qPrintable(QString::number(grid)));
        // Both traces drawn in a colour that stands out on the screen.
        for (int trace = 0; trace < 2; ++trace) {
            const QColor colour = ScopeLook::OnPaper(PaletteQColor(TraceColourIndex(trace)));
            QVERIFY2(PixelsNear(graph, colour) > 30, qPrintable(colour.name()));
            QVERIFY2(Looks::Contrast(colour, paper) >= 3, qPrintable(colour.name()));
        }
        // The legend and the panels' texts.
        VerifyLegible(Grab(w.scope), w.scope, {"LblTrigger", "LblTrigLevel", "BoxUnitCh1", "LblTrigOn"}, 10);
        if (QTest::currentTestFailed())
            return;
        SaveShot(w.frame, QStringLiteral("scope"), dark);
    }

    // At the scope's own size its command buttons hold their captions, also the single
    // shot's "Abort measure" while a measure runs.
    void scopeCommandsWhole_data() { AddLooks(); }
    void scopeCommandsWhole()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ScopeMeasureWorld w;
        Oscillo *scope = w.scopeInFrame();
        QCoreApplication::processEvents();
        auto *commands = Child<QFrame>(scope, QStringLiteral("BoxButtons"));
        VerifyCaptionsWhole(commands);
        auto *singleShot = Child<QPushButton>(scope, QStringLiteral("ButtonSingleShoot"));
        singleShot->click();
        QCOMPARE(singleShot->text(), ScopeAcquisition::AbortCaption);
        QCoreApplication::processEvents();
        VerifyCaptionsWhole(commands);
        if (!QTest::currentTestFailed())
            SaveShot(scope->outerWindow(), QStringLiteral("scope-measuring"), dark);
        singleShot->click(); // abort
        QVERIFY(singleShot->text() != ScopeAcquisition::AbortCaption);
    }

    void eightChannelScreen_data() { AddLooks(); }
    void eightChannelScreen()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        EightWorld w;
        const QImage graph = Grab(w.graph());
        const QColor paper = MostFrequent(graph, graph.rect());
        QCOMPARE(Looks::IsDark(QPalette(paper)), dark);
        QVERIFY(PixelsNear(graph, ScopeLook::Grid(), 0) > 100);
        const EightChannel::ChannelTable &table = EightChannel::RecorderChannelTable();
        for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
            const Rgb rgb = PaletteColour(table[size_t(c)].colour);
            const QColor own(rgb.red, rgb.green, rgb.blue);
            const QColor drawn = ScopeLook::OnPaper(own);
            QVERIFY2(PixelsNear(graph, drawn) > 10, qPrintable(QStringLiteral("channel %1 %2").arg(c).arg(drawn.name())));
            if (dark)
                QVERIFY2(Looks::Contrast(drawn, paper) >= 3, qPrintable(drawn.name()));
            else
                QCOMPARE(drawn, own); // the light look keeps the table's colours
        }
        SaveShot(w.frame, QStringLiteral("scope8"), dark);
    }

    void loopDiagram_data() { AddLooks(); }
    void loopDiagram()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        DiagramWorld w;
        const QImage image = Grab(w.diagram);
        const qreal ratio = w.diagram->devicePixelRatioF();
        // The wires: what is drawn outside the blocks, labels and controls.
        QList<QRect> children;
        for (QWidget *child : w.diagram->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                children << DeviceRect(child, w.diagram, ratio).adjusted(-2, -2, 2, 2);
        const Ink wires = MeasureInk(image, image.rect(), 3.0, children);
        QCOMPARE(Looks::IsDark(QPalette(wires.background)), dark);
        QVERIFY2(wires.legible > 300 && wires.legible * 3 > wires.pixels,
                 qPrintable(QStringLiteral("%1 of %2").arg(wires.legible).arg(wires.pixels)));
        // Labels on the paper, framed panels and the blocks.
        VerifyLegible(image, w.diagram, {"LblSpeedController", "LblMotorCurrent", "BoxLimitation", "LblSignalComputing",
                                         "ButtonSpeedController", "ButtonMotor"}, 15, 2);
        if (QTest::currentTestFailed())
            return;
        SaveShot(w.frame, QStringLiteral("loop"), dark);
    }

    void driveInformation_data() { AddLooks(); }
    void driveInformation()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ShellWorld w;
        w.shell.registerWindow(WindowKind::DriveInformation, [&w](int) { return new DRVINFO(w.shell, WindowRowOf(WindowKind::DriveInformation)); });
        w.link.ConnectDrive();
        QWidget *window = w.shell.openWindow(WindowKind::DriveInformation);
        QVERIFY(window);
        QCoreApplication::processEvents();
        QWidget *picture = nullptr;
        for (const char *name : {"PicDriveCompact", "PicDriveLarge", "PicDriveMedium", "PicDriveMini", "PicDriveSmall"})
            if (Child<QWidget>(window, QString::fromLatin1(name))->isVisibleTo(window))
                picture = Child<QWidget>(window, QString::fromLatin1(name));
        QVERIFY(picture);
        SaveShot(window, QStringLiteral("drive-information"), dark);
        const QImage image = Grab(window);
        const qreal ratio = window->devicePixelRatioF();
        const QImage area = image.copy(DeviceRect(picture, window, ratio));
        const QColor ground = MostFrequent(area, area.rect());
        QCOMPARE(Looks::IsDark(QPalette(ground)), dark);
        const double contrast = SilhouetteContrast(CutOut(area, ground), ground);
        // The light look is kept as it always was: a white front on a light grey
        // window, set off by its dark heat sink; the dark look reaches 3:1.
        QVERIFY2(contrast >= (dark ? 3.0 : 2.0), qPrintable(QString::number(contrast)));
        for (const char *name : {"BoxDriveType", "BoxSerialNumber", "BoxNominalCurrent"}) {
            QWidget *label = Child<QWidget>(window, QString::fromLatin1(name));
            const Ink ink = MeasureInk(image, DeviceRect(label, window, ratio));
            QVERIFY2(ink.legible >= 10, qPrintable(QStringLiteral("%1: %2 of %3").arg(QLatin1String(name)).arg(ink.legible).arg(ink.pixels)));
        }
    }

    void paletteChangeRedraws()
    {
        Program p;
        QVERIFY(p.start());
        p.ticks(4);
        ScopeWorld scope;
        DiagramWorld diagram;
        auto *loop = Child<QToolButton>(&p.mainWindow(), QStringLiteral("ButtonLoopSchema"));
        const auto iconImage = [loop] { return loop->icon().pixmap(loop->iconSize(), loop->devicePixelRatioF()).toImage(); };
        const QImage lightIcon = iconImage();
        const QImage lightDrive = p.drive()->pixmap().toImage();
        const QColor lightBar = p.toolbarColour();
        const QColor lightScope = MostFrequent(Grab(scope.graph()), QRect(0, 0, 20, 20));
        const QColor lightDiagram = MostFrequent(Grab(diagram.diagram), QRect(0, 0, 20, 20));

        QApplication::setPalette(DarkPalette());
        QCoreApplication::processEvents();
        QVERIFY(iconImage() != lightIcon);
        QVERIFY(p.drive()->pixmap().toImage() != lightDrive);
        QVERIFY(Looks::IsDark(QPalette(p.toolbarColour())));
        QVERIFY(Looks::IsDark(QPalette(MostFrequent(Grab(scope.graph()), QRect(0, 0, 20, 20)))));
        QVERIFY(Looks::IsDark(QPalette(MostFrequent(Grab(diagram.diagram), QRect(0, 0, 20, 20)))));
        // The drive still shows what it showed.
        QCOMPARE(p.background()->driveDisplay().text, QStringLiteral("rdy"));

        // And back: the light look exactly as it was.
        QApplication::setPalette(LightPalette());
        QCoreApplication::processEvents();
        QCOMPARE(iconImage(), lightIcon);
        QCOMPARE(p.drive()->pixmap().toImage(), lightDrive);
        QCOMPARE(p.toolbarColour(), lightBar);
        QCOMPARE(MostFrequent(Grab(scope.graph()), QRect(0, 0, 20, 20)), lightScope);
        QCOMPARE(MostFrequent(Grab(diagram.diagram), QRect(0, 0, 20, 20)), lightDiagram);
    }

    // At any scale factor: pictures drawn at the screen's resolution (at least twice
    // the logical size), one-pixel lines sharp, the tool bar's controls apart.
    void resolution()
    {
        Program p;
        QVERIFY(p.start());
        p.ticks(4);
        const qreal screen = p.mainWindow().devicePixelRatioF();
        const qreal expected = qMax<qreal>(2, screen);
        for (const char *name : ToolButtons) {
            auto *button = Child<QToolButton>(&p.mainWindow(), QString::fromLatin1(name));
            const QPixmap icon = button->icon().pixmap(button->iconSize(), screen);
            QCOMPARE(icon.deviceIndependentSize().toSize(), button->iconSize());
            QCOMPARE(icon.size(), button->iconSize() * screen);
        }
        const QPixmap drive = p.drive()->pixmap();
        QCOMPARE(drive.devicePixelRatio(), expected);
        QCOMPARE(drive.size(), (drive.deviceIndependentSize() * expected).toSize());
        QCOMPARE(p.drive()->size(), drive.deviceIndependentSize().toSize());
        const QPixmap light = Child<QLabel>(&p.mainWindow(), QStringLiteral("TL_GN"))->pixmap();
        QCOMPARE(light.devicePixelRatio(), expected);

        // The tool bar: buttons and panels side by side, none over another, all inside.
        QList<QWidget *> controls;
        for (const char *name : ToolButtons)
            controls << Child<QWidget>(&p.mainWindow(), QString::fromLatin1(name));
        controls << Child<QWidget>(&p.mainWindow(), QStringLiteral("BoxDriveInfo"))
                 << Child<QWidget>(&p.mainWindow(), QStringLiteral("BoxMotor"));
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY2(p.toolbar()->rect().contains(controls[i]->geometry()), qPrintable(controls[i]->objectName()));
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + QLatin1Char('/') + controls[j]->objectName()));
        }
        // The axis panel lies on the drive panel.
        QWidget *info = Child<QWidget>(&p.mainWindow(), QStringLiteral("BoxDriveInfo"));
        QVERIFY(info->geometry().contains(Child<QWidget>(&p.mainWindow(), QStringLiteral("BoxAxisNumber"))->geometry()));
        for (const char *label : {"BoxDriveInfo_LblDriveType", "LblDriveFirmware", "BoxDriveTemp"})
            QVERIFY2(info->rect().contains(Child<QWidget>(info, QString::fromLatin1(label))->geometry()), label);

        // The scope's grid: lines one device pixel wide, nothing smeared beside them.
        ScopeWorld w;
        const QImage graph = Grab(w.graph());
        QCOMPARE(qreal(graph.width()), w.graph()->width() * screen);
        const QColor grid = ScopeLook::Grid();
        const QColor paper = ScopeLook::Paper();
        int sharp = 0;
        for (int y = graph.height() / 4; y < graph.height() / 2; y += 7) {
            int onRow = 0;
            for (int x = 1; x + 1 < graph.width(); ++x) {
                if (QColor(graph.pixel(x, y)) == grid && QColor(graph.pixel(x - 1, y)) == paper
                    && QColor(graph.pixel(x + 1, y)) == paper)
                    ++onRow;
            }
            sharp = qMax(sharp, onRow);
        }
        QVERIFY2(sharp >= 5, qPrintable(QString::number(sharp)));
    }


    // The picture viewer: its buttons whole below the picture.
    void pictureViewer_data() { AddLooks(); }
    void pictureViewer()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ShellWorld w;
        QPixmap shot(480, 300);
        shot.fill(QColor(0x3a, 0x6e, 0xa5));
        auto *viewer = new Viewer(w.shell, WindowRowOf(WindowKind::PictureViewer), shot, QSize(PixelsToTwips(480, &w.shell.area()), PixelsToTwips(300, &w.shell.area())));
        QMdiSubWindow *frame = w.shell.area().addSubWindow(viewer);
        w.shell.area().resize(1000, 700);
        w.shell.area().show();
        frame->show();
        QCoreApplication::processEvents();
        SaveShot(frame, QStringLiteral("viewer"), dark);
        for (const char *name : {"ButtonSaveBmp", "ButtonPrint", "ButtonExit"}) {
            auto *button = Child<QPushButton>(viewer, QString::fromLatin1(name));
            QVERIFY2(button->height() >= button->sizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(QLatin1String(name)).arg(button->height()).arg(button->sizeHint().height())));
            QVERIFY2(viewer->rect().contains(button->geometry()), name);
        }
    }

    // The scope's parameter list shows the catalogue's names whole.
    void scopeChannelList_data() { AddLooks(); }
    void scopeChannelList()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ScopeWorld w;
        Child<QToolButton>(w.scope, QStringLiteral("ButtonListDownCh1"))->click();
        QCoreApplication::processEvents();
        auto *list = Child<QListWidget>(w.scope, QStringLiteral("ListParamCh1"));
        QVERIFY(list->isVisible());
        QVERIFY(list->count() > 0);
        list->scrollToBottom();
        SaveShot(w.frame, QStringLiteral("scope-channel-list"), dark);
        // Drawn whole inside the window that holds it.
        QVERIFY(list->parentWidget()->rect().contains(list->geometry()));
        const QFontMetrics metrics(list->font());
        const int room = list->viewport()->width() - 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            QVERIFY2(metrics.horizontalAdvance(text) <= room,
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(text).arg(metrics.horizontalAdvance(text)).arg(room)));
        }
    }

    // The parameter editor's filter box shows its whole hint and leaves the headings free.
    void parameterEditorFilter_data() { AddLooks(); }
    void parameterEditorFilter()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ShellWorld w;
        w.link.ConnectDrive();
        auto *editor = new Param(w.shell, WindowRowOf(WindowKind::ParameterEditor));
        QMdiSubWindow *frame = w.shell.area().addSubWindow(editor);
        w.shell.area().resize(1100, 760);
        w.shell.area().show();
        frame->show();
        QCoreApplication::processEvents();
        auto *filter = Child<QLineEdit>(editor, QStringLiteral("TxtFilter"));
        SaveShot(frame, QStringLiteral("parameter-editor-filter"), dark);

        // The hint drawn whole: its ink in the box spans as wide as the hint drawn on its own
        // (an elided hint ends early with "...").
        const QString hint = filter->placeholderText();
        QVERIFY(!hint.isEmpty());
        const qreal ratio = filter->devicePixelRatioF();
        const QImage box = Grab(filter);
        const int inset = qCeil(3 * ratio);
        const int shown = InkWidth(box, box.rect().adjusted(inset, inset, -inset, -inset));
        QImage alone(QSize(filter->fontMetrics().horizontalAdvance(hint) + 20, filter->height()) * ratio, QImage::Format_RGB32);
        alone.setDevicePixelRatio(ratio);
        alone.fill(Qt::white);
        QPainter painter(&alone);
        painter.setFont(filter->font());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, filter->fontMetrics().ascent() + 2), hint);
        painter.end();
        const int whole = InkWidth(alone, alone.rect());
        QVERIFY2(shown >= whole - 2 * ratio, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(whole)));
        // Clear of the value headings' texts.
        for (const char *name : {"LblTitleName", "LblTitleDec"}) {
            auto *title = Child<QLabel>(editor, QString::fromLatin1(name));
            const int textWidth = title->fontMetrics().horizontalAdvance(title->text());
            const int textLeft = (title->alignment() & Qt::AlignRight) ? title->geometry().right() - textWidth : title->x();
            const int textRight = textLeft + textWidth;
            QVERIFY2(textRight <= filter->x() || textLeft >= filter->geometry().right(), name);
        }
    }

    // The live plot paused on a flat trace: its state beside the buttons, distinct axis labels.
    void livePlotPaused_data() { AddLooks(); }
    void livePlotPaused()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ShellWorld w;
        w.link.ConnectDrive();
        w.set(50, 0);
        auto *plot = new LivePlot(w.shell, WindowRowOf(WindowKind::LivePlot));
        QMdiSubWindow *frame = w.shell.area().addSubWindow(plot);
        w.shell.area().resize(1100, 760);
        w.shell.area().show();
        frame->show();
        QCoreApplication::processEvents();
        auto *channel = Child<QComboBox>(plot, QStringLiteral("ComboChannel1"));
        channel->setCurrentIndex(channel->findData(50));
        Child<QPushButton>(plot, QStringLiteral("ButtonStart"))->click();
        QTRY_VERIFY(plot->record().size() >= 5);
        Child<QPushButton>(plot, QStringLiteral("ButtonPause"))->click();
        QCoreApplication::processEvents();
        SaveShot(frame, QStringLiteral("live-plot-paused"), dark);
        auto *rate = Child<QLabel>(plot, QStringLiteral("LblRate"));
        auto *close = Child<QPushButton>(plot, QStringLiteral("ButtonClose"));
        QVERIFY(rate->text().endsWith(QStringLiteral("(paused)")));
        QVERIFY2(rate->width() >= rate->fontMetrics().horizontalAdvance(rate->text()),
                 qPrintable(QStringLiteral("%1 < %2").arg(rate->width()).arg(rate->fontMetrics().horizontalAdvance(rate->text()))));
        QVERIFY(!rate->geometry().intersects(close->geometry()));
    }

    // The save reminder: its whole title, at the top of the work area, off the drive picture.
    void saveReminder_data() { AddLooks(); }
    void saveReminder()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        Program p;
        QVERIFY(p.start());
        p.ticks(4);
        const std::unique_ptr<QMessageBox> box = QtPersonService::MessageBox(
            QStringLiteral("Save to fix changes!"), QStringLiteral("Parameter change..."), PersonService::Icon::Exclamation,
            PersonService::Buttons::Ok, &p.mainWindow());
        box->setWindowModality(Qt::NonModal);
        box->show();
        QCoreApplication::processEvents();
        const QRect shown = box->frameGeometry();
        // The picture: the main window with the box where it opens.
        QImage picture = Grab(&p.mainWindow());
        const qreal ratio = p.mainWindow().devicePixelRatioF();
        QPainter painter(&picture);
        painter.drawImage(QPointF((shown.topLeft() - p.mainWindow().mapToGlobal(QPoint(0, 0))) * ratio), Grab(box.get()));
        painter.setPen(QPen(Qt::black, ratio));
        painter.drawRect(QRectF(QPointF((shown.topLeft() - p.mainWindow().mapToGlobal(QPoint(0, 0))) * ratio),
                                QSizeF(shown.size() * ratio)));
        painter.end();
        SaveImage(picture, QStringLiteral("save-reminder"), dark, ratio);
        QCOMPARE(box->windowTitle(), QStringLiteral("Parameter change..."));
        QCOMPARE(box->text(), QStringLiteral("Save to fix changes!"));
        QFont caption = box->font();
        caption.setBold(true);
        const int titleButtons = 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
        const int titleWidth = QFontMetrics(caption).horizontalAdvance(box->windowTitle());
        QVERIFY2(box->width() >= titleWidth + titleButtons,
                 qPrintable(QStringLiteral("%1 < %2 + %3").arg(box->width()).arg(titleWidth).arg(titleButtons)));
        // The desktop's style changing while the box is up lays it out again: the title stays whole.
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(box.get(), &styleChange);
        QCoreApplication::processEvents();
        QVERIFY2(box->width() >= titleWidth + titleButtons,
                 qPrintable(QStringLiteral("after a style change %1 < %2 + %3").arg(box->width()).arg(titleWidth).arg(titleButtons)));
        auto *area = p.mainWindow().findChild<QMdiArea *>();
        const QRect work(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        const QRect drive(p.drive()->mapToGlobal(QPoint(0, 0)), p.drive()->size());
        QVERIFY2(work.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        QVERIFY(!shown.intersects(drive));

        box->close();
    }

    // The PNG picture of the scope: a long date ends well before "Time :".
    void scopeExportPicture()
    {
        ScopePicture picture;
        for (int i = 0; i < TraceStore::SampleCount; ++i) {
            picture.traces.setSample(0, i, qint16(i < 30 ? -40 : 60));
            picture.traces.setSample(1, i, qint16(i - 40));
        }
        picture.channelText = {QStringLiteral("68:Instant speed"), QStringLiteral("182:Current Iq")};
        picture.unitText = {QStringLiteral("1024 RPM/div"), QStringLiteral("2.83 A/div")};
        picture.timeBaseText = QStringLiteral("4 ms/div");
        picture.analysisShown = true;
        picture.statistics = {{{"512 RPM", "-1500 RPM", "1800 RPM", "900 RPM", "32 RPM"},
                               {"1.2 A", "-3 A", "5 A", "2 A", "0.09 A"}}};
        picture.info = {QStringLiteral("Wednesday, 30 September 2026"), QStringLiteral("09:41"), 4008, 1234, 3, 300};
        PrintChoices choices;
        choices.title = QStringLiteral("Speed step");
        choices.driveType = choices.driveSerial = choices.date = choices.time = choices.trigger = true;
        const double dpi = 150;
        const QImage image = RenderScopePicture(picture, choices, dpi).convertToFormat(QImage::Format_RGB32);
        const PlaceableBounds bounds = ScopePictureBounds(choices, true);
        const double scale = dpi / 1280;
        // The date row: ink columns from the date's start; the widest blank run in it
        // must be more than a word space.
        const int top = int((800 - bounds.top) * scale), bottom = int((980 - bounds.top) * scale);
        const int from = int((600 - bounds.left) * scale);
        int lastInk = -1, widestGap = 0;
        for (int x = from; x < image.width(); ++x) {
            bool ink = false;
            for (int y = top; y <= bottom && !ink; ++y)
                ink = qGray(image.pixel(x, y)) < 160;
            if (!ink)
                continue;
            if (lastInk >= 0)
                widestGap = qMax(widestGap, x - lastInk - 1);
            lastInk = x;
        }
        SaveImage(image, QStringLiteral("scope-export-png"), false, 1);
        QVERIFY2(widestGap * 1280 / dpi >= 150, qPrintable(QString::number(widestGap)));
    }

    // The setup windows end a margin below their lowest control, with no empty band
    // (an adjust window's height still follows its row count), and hold their captions.
    void setupWindowsFitTheirControls_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        const struct
        {
            WindowKind kind;
            int group;
            const char *name;
        } windows[] = {{WindowKind::MotorSetup, -1, "motor-setup"},
                       {WindowKind::SineCosineFactor, -1, "sine-cosine"},
                       {WindowKind::Adjust, 1, "adjust-motor"},
                       {WindowKind::Adjust, 5, "adjust-loop"}};
        for (const auto &window : windows)
            for (bool dark : {false, true})
                QTest::addRow("%s %s", window.name, dark ? "dark" : "light")
                    << int(window.kind) << window.group << QString::fromLatin1(window.name) << dark;
    }
    void setupWindowsFitTheirControls()
    {
        QFETCH(int, kind);
        QFETCH(int, group);
        QFETCH(QString, name);
        QFETCH(bool, dark);
        LookGuard look(dark);
        Program p;
        QVERIFY(p.start());
        auto *form = qobject_cast<ChildWindow *>(p.mainWindow().openWindow(WindowKind(kind), group));
        QVERIFY(form);
        QCoreApplication::processEvents();
        if (auto *adjust = qobject_cast<ADJUST *>(form))
            adjust->refreshTimer()->stop();
        SaveShot(form->outerWindow(), name, dark);
        // A margin is 120 units on these windows' sides; at most twice that below.
        const int band = BandBelowControls(form);
        QVERIFY2(band >= 0 && band <= TwipsToPixels(240, form),
                 qPrintable(QStringLiteral("%1 pixels below the controls").arg(band)));
        // And every caption is whole.
        VerifyCaptionsWhole(form);
        if (QTest::currentTestFailed())
            return;
        form->closeWindow();
        QCoreApplication::processEvents();
    }

    // Three steps of the speed loop overlaid, with the table of their figures: every
    // caption whole, every figure of the table readable without widening a column.
    void stepResponseThreeTries_data() { AddLooks(); }
    void stepResponseThreeTries()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        // The simulator's loop runs on its own clock behind a real line.
        PtyShellWorld w;
        QVERIFY(w.startOnline());
        QVERIFY(w.sim.setParameter(1, 27, 0));
        const int original = *w.sim.parameter(1, 20);
        w.shell.registerWindow(WindowKind::StepResponse,
                               [&w](int) { return new StepResponse(w.shell, WindowRowOf(WindowKind::StepResponse)); });
        auto *form = qobject_cast<StepResponse *>(w.shell.openWindow(WindowKind::StepResponse));
        QVERIFY(form);
        w.shell.area().resize(1040, 800);
        w.shell.area().show();
        form->outerWindow()->resize(1000, 760);
        Child<QLineEdit>(form, QStringLiteral("TextFrom"))->setText(QStringLiteral("100"));
        Child<QLineEdit>(form, QStringLiteral("TextTo"))->setText(QStringLiteral("300"));
        auto *timeBase = Child<QComboBox>(form, QStringLiteral("ComboTimeBase"));
        timeBase->setCurrentIndex(timeBase->findData(3));
        for (const int gain : {original, original * 3 / 2, original * 2}) {
            QVERIFY(w.sim.setParameter(1, 20, gain));
            form->ButtonStep_Click();
        }
        QVERIFY2(form->tries().count() == 3, qPrintable(w.person.texts().join(u'|') + Child<QLabel>(form, QStringLiteral("LblMessage"))->text()));
        auto *table = Child<QTableWidget>(form, QStringLiteral("TableTries"));
        table->selectRow(1);
        QCoreApplication::processEvents();
        SaveShot(form->outerWindow(), QStringLiteral("step-response"), dark);

        VerifyCaptionsWhole(form);
        if (QTest::currentTestFailed())
            return;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column + 1 < table->columnCount(); ++column) {
                const QTableWidgetItem *item = table->item(row, column);
                QFont font = item->font();
                const int needed = QFontMetrics(font).horizontalAdvance(item->text());
                QVERIFY2(needed < table->columnWidth(column), qPrintable(item->text()));
            }
        QVERIFY(table->viewport()->height() >= 4 * table->rowHeight(0));
    }

    // The download window's buttons hold their whole texts, with no empty band below them.
    void downloadButtons_data() { AddLooks(); }
    void downloadButtons()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        Program p;
        QVERIFY(p.start());
        auto *monitor = qobject_cast<Monitor *>(p.mainWindow().openWindow(WindowKind::Download));
        QVERIFY(monitor);
        QCoreApplication::processEvents();
        SaveShot(monitor, QStringLiteral("download"), dark);
        const QList<QPushButton *> buttons = monitor->findChildren<QPushButton *>();
        QVERIFY(buttons.size() >= 4);
        for (QPushButton *button : buttons) {
            if (!button->isVisibleTo(monitor))
                continue;
            const QSize needed = button->sizeHint();
            QVERIFY2(needed.width() <= button->width() && needed.height() <= button->height(),
                     qPrintable(QStringLiteral("%1: %2x%3 in %4x%5").arg(button->objectName()).arg(needed.width())
                                    .arg(needed.height()).arg(button->width()).arg(button->height())));
            QVERIFY(monitor->rect().contains(button->geometry()));
        }
        // No empty band below the buttons.
        const int band = BandBelowControls(monitor);
        QVERIFY2(band >= 0 && band <= TwipsToPixels(240, monitor),
                 qPrintable(QStringLiteral("%1 pixels below the controls").arg(band)));
        monitor->closeWindow();
        QCoreApplication::processEvents();
    }

    // The preferences have grown panels over time (report names, network allowance,
    // overlapped reads): every caption stays whole and every control inside the window.
    void preferencesWhole_data() { AddLooks(); }
    void preferencesWhole()
    {
        QFETCH(bool, dark);
        LookGuard look(dark);
        ShellWorld w;
        w.shell.registerWindow(WindowKind::Preferences, [&w](int) { return new PREFEREN(w.shell, WindowRowOf(WindowKind::Preferences)); });
        QWidget *window = w.shell.openWindow(WindowKind::Preferences);
        QVERIFY(window);
        QCoreApplication::processEvents();
        VerifyCaptionsWhole(window);
        const QRect inside = window->contentsRect();
        for (QWidget *control : window->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(window) || control->objectName().isEmpty())
                continue;
            const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
            QVERIFY2(inside.contains(at), qPrintable(control->objectName()));
        }
        SaveShot(window, QStringLiteral("preferences"), dark);
    }

    void cleanupTestCase() { QApplication::setPalette(LightPalette()); }
};

QTEST_MAIN(TestLooks)
#include "tst_kit_looks.moc"
