/*
 * Chooses between the light and dark looks and keeps colours readable in either. IsDark reads a
 * palette's window colour, and Pick and Css answer for whatever palette the application has at the
 * moment of the call. DesktopFollower sets the application palette from the desktop's when it is
 * made and again after each theme change. Each new palette then reaches widgets as palette events,
 * and the PaletteFollower made by Follow runs that widget's apply callback again. Legible uses the
 * WCAG Contrast to push an ink colour away from its background until the two stand apart.
 */
#include "kit/ui/Looks.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace Looks
{
bool IsDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour below the middle counts as dark; a window
    // of lightness 40 gives the dark look, and one of 200 the light look.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool IsDark()
{
    return IsDark(QGuiApplication::palette());
}

QColor Pick(const QColor &light, const QColor &dark)
{
    return IsDark() ? dark : light;
}

double RelativeLuminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor Legible(const QColor &ink, const QColor &background, double ratio)
{
    QColor colour = ink.toRgb();
    // A background whose luminance is below 0.18 gets ink mixed toward white; any other background
    // gets ink mixed toward black.
    const bool lighten = RelativeLuminance(background) < 0.18;
    // Mix toward white or black in small steps: the hue stays recognisable.
    const QColor target = lighten ? QColor(Qt::white) : QColor(Qt::black);
    // There are at most 20 steps of 1/20 each, and every step mixes from the original ink rather
    // than from the last result. Step 20 is pure white or black, and that is returned even if it
    // still falls short. Ink that already meets the ratio comes back unchanged except for being
    // converted to RGB. The ink's alpha is kept throughout.
    for (int step = 1; step <= 20 && Contrast(colour, background) < ratio; ++step) {
        const double t = step / 20.0;
        colour = QColor::fromRgbF(float(ink.redF() + (target.redF() - ink.redF()) * t),
                                  float(ink.greenF() + (target.greenF() - ink.greenF()) * t),
                                  float(ink.blueF() + (target.blueF() - ink.blueF()) * t), ink.alphaF());
    }
    return colour;
}

qreal PictureRatio(const QWidget *widget)
{
    // Without a widget, the application's ratio is used; without an application object, 1.0 is
    // used, which the floor then lifts to 2.
    const qreal screen = widget ? widget->devicePixelRatioF() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    return qMax<qreal>(2.0, screen);
}

namespace
{
class PaletteFollower : public QObject
{
public:
    // The follower is a child of owner, so it and its filter are deleted with owner; apply runs
    // once straight away.
    PaletteFollower(QWidget *owner, std::function<void()> apply) : QObject(owner), m_apply(std::move(apply))
    {
        owner->installEventFilter(this);
        reapply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            reapply();
        // Returning false lets the owner still handle every palette event itself.
        return false;
    }

private:
    void reapply()
    {
        // Style sheets set by apply send palette events again: only a new application
        // palette applies once more.
        const QPalette palette = QGuiApplication::palette();
        // The key folds the window and text colours together. A palette event with the same
        // colours, such as the one a style sheet set by apply causes, finds the key unchanged and
        // is skipped.
        const QRgb key = palette.color(QPalette::Window).rgba() ^ (palette.color(QPalette::WindowText).rgba() << 1);
        if (m_applied && key == m_key)
            return;
        m_applied = true;
        m_key = key;
        m_apply();
    }

    std::function<void()> m_apply;
    bool m_applied = false;
    QRgb m_key = 0;
};
}

void Follow(QWidget *owner, std::function<void()> apply)
{
    new PaletteFollower(owner, std::move(apply));
}

void FollowStyle(QWidget *widget, std::function<QString()> style)
{
    // The widget is captured as a raw pointer; the lambda lives in a follower that is the widget's
    // child, so it goes when the widget does.
    Follow(widget, [widget, style = std::move(style)] { widget->setStyleSheet(style()); });
}

QString Css(const char *light, const char *dark)
{
    return QString::fromLatin1(IsDark() ? dark : light);
}

QPalette LightLook(const QStyle &style)
{
    QPalette palette = style.standardPalette();
    palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf6));
    palette.setColor(QPalette::Button, QColor(0xf7, 0xf9, 0xfb));
    palette.setColor(QPalette::Highlight, QColor(0x25, 0x74, 0xc9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Dark, QColor(0xa9, 0xb4, 0xc0));
    return palette;
}

QPalette DesktopPalette()
{
    // An empty palette set is resolved against the platform's: nothing of ours stays,
    // and later theme changes reach the application again.
    QApplication::setPalette(QPalette());
    return QApplication::palette();
}

namespace
{
// Watches every object's events for the desktop's theme change; the change reaches
// each window, so the palette is chosen once after they all had it.
class DesktopFollower : public QObject
{
public:
    DesktopFollower(std::function<QPalette()> desktop, QObject *parent)
        : QObject(parent), m_desktop(std::move(desktop))
    {
        apply();
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Every object receives the ThemeChange, so m_pending folds them into one apply. That
        // apply runs from the event loop once the current events are done.
        if (event->type() == QEvent::ThemeChange && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                apply();
            });
        }
        return false;
    }

private:
    void apply()
    {
        const QPalette desktop = m_desktop();
        // A dark desktop palette is used as it is; a light one is replaced by LightLook built from
        // the current style.
        QApplication::setPalette(IsDark(desktop) ? desktop : LightLook(*QApplication::style()));
    }

    std::function<QPalette()> m_desktop;
    bool m_pending = false;
};
}

QObject *FollowDesktop(std::function<QPalette()> desktop)
{
    // The follower is parented to the application object, so it lives until the application does.
    return new DesktopFollower(std::move(desktop), QCoreApplication::instance());
}
}
