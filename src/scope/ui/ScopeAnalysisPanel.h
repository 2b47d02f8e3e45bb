#pragma once

#include <QFrame>
#include <array>

class QLabel;
class ScopeDisplay;

// The analysis panel PnlUtilities right of the graph: for each channel the trace
// statistics (mean, minimum, maximum, standard deviation, resolution) and the value
// at the measurement cursor, as the display model has them.
class ScopeAnalysisPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int WidthTwips = 2250;

    ScopeAnalysisPanel(const ScopeDisplay &display, QWidget *parent);

    void showStatistics();

private:
    struct StatisticsBox
    {
        std::array<QLabel *, 5> values{}; // mean, min, max, s.dev., resolution
        QLabel *readout = nullptr;
    };

    const ScopeDisplay &m_display;
    std::array<StatisticsBox, 2> m_statistics;
    QLabel *m_cursorTime = nullptr;
};
