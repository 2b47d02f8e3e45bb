#pragma once

#include "tuning/StepTries.h"
#include "views/LivePlotModel.h"

#include <QFontMetricsF>
#include <QWidget>

class QPainter;

// Draws the kept step tries overlaid: each try's response in its own colour, the
// selected try's command dashed with its rise, peak and settling marks and its
// settling band, a legend naming the tries and their gains. Time runs in ms from the
// step. The drawing is a static function so the picture exports draw the same.
class StepPlotView : public QWidget
{
    Q_OBJECT
public:
    explicit StepPlotView(const StepTries &tries, QWidget *parent = nullptr);

    // The try marked "(best)" in the legend; -1 for none.
    void setBest(int index);
    int best() const { return m_best; }

    QSize sizeHint() const override { return {640, 360}; }

    // Where things go in an area: the plot's rectangle, its axes and the legend's box.
    struct Geometry
    {
        QRectF plot;
        QRectF legend; // empty without tries
        LivePlotAxis time;  // ms from the step
        LivePlotAxis value; // in the loop's unit
        bool legendShowsGains = true;
        int legendColumns = 1;
        // A time from the step and a value to a point of the area.
        QPointF map(double timeMs, double value) const;
    };
    static Geometry Layout(const QRect &area, const StepTries &tries, int best, const QFont &font);

    static void Paint(QPainter &p, const QRect &area, const StepTries &tries, int best, const QPalette &palette);

    // A mark of a try's figures as drawn: its shape's box and its label's box. A label
    // covers no shape (its own or another's) and no other label, and keeps out of the
    // legend; one with no such room is left out (empty box).
    struct MarkPlace
    {
        QPointF at;
        QRectF marker;
        QRectF label;
        QString text;
    };
    static QVector<MarkPlace> PlaceMarks(const Geometry &g, const StepTry &step, const QFontMetricsF &fm);

    // The colour of a try, by its number so a try keeps it while older ones go.
    static QColor tryColour(int number, const QPalette &palette);
    // Time of a try's sample 0 from its step, in ms (the step at 0).
    static double TimeOffset(const StepTry &step);

    static inline const QString EmptyText = QStringLiteral("No tries yet: press Step");
    static inline const QString BestText = QStringLiteral("(best)");

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const StepTries &m_tries;
    int m_best = -1;
};
