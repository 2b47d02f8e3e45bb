/*
 * A panel of statistics for two channels, laid out in twips. Each channel gets a group with a
 * coloured title, five labelled value boxes, and a read-out of the value at the cursor; one label
 * below both groups gives the cursor time. The panel is hidden when built. showStatistics copies
 * every text from the ScopeDisplay it keeps a reference to, so it must be called again whenever
 * the display's figures change.
 */
#include "scope/ui/ScopeAnalysisPanel.h"

#include "kit/ui/Looks.h"

#include "scope/ScopeDisplay.h"
#include "scope/ui/ScopeWidgets.h"

#include <QLabel>

ScopeAnalysisPanel::ScopeAnalysisPanel(const ScopeDisplay &display, QWidget *parent)
    : QFrame(parent), m_display(display)
{
    setObjectName(QStringLiteral("PnlUtilities"));
    setMouseTracking(true);
    QFont small = font();
    // The font is half a point smaller than the parent's, but never below 7 points.
    small.setPointSizeF(qMax(7.0, small.pointSizeF() - 0.5));
    setFont(small);
    const char *const labels[5] = {"Mean :", "Min :", "Max :", "S.Dev.:", "Resol.:"};
    const char *const names[5] = {"BoxMean", "BoxMin", "BoxMax", "BoxSDev", "BoxResol"};
    for (int i = 0; i < 2; ++i) {
        StatisticsBox &box = m_statistics[size_t(i)];
        QFrame *group = ScopeGroupBox(this, QStringLiteral("PnlUtilities_BoxChannel_%1").arg(i));
        // Groups are 2010 twips apart and 1950 tall, which leaves a 60-twip gap between channels.
        SetGeometryTwips(group, 0, i * 2010, WidthTwips, 1950);
        auto *title = new QLabel(QStringLiteral("Channel %1").arg(i + 1), group);
        title->setObjectName(QStringLiteral("LblChannelTitle_%1").arg(i));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(ColourChipStyle(PaletteQColor(i == 0 ? 12 : 9)));
        SetGeometryTwips(title, 45, 45, WidthTwips - 90, 240);
        for (int row = 0; row < 5; ++row) {
            auto *label = new QLabel(QString::fromLatin1(labels[row]), group);
            // Rows are 225 twips apart from 330, so the fifth ends at 1440, just above the cursor
            // label at 1470.
            SetGeometryTwips(label, 60, 330 + row * 225, 660, 210);
            auto *value = new QLabel(group);
            value->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(names[row])).arg(i));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Looks::FollowStyle(value, [] {
                return QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 3px; padding-right: 3px; }")
                    .arg(Looks::Css("#ffffff", "#1f2328"), Looks::Css("#d3d8df", "#4a525b"));
            });
            SetGeometryTwips(value, 720, 330 + row * 225, WidthTwips - 765, 210);
            // The value labels are kept per channel and row, so showStatistics can fill them
            // without looking them up by name.
            box.values[size_t(row)] = value;
        }
        auto *cursorLabel = new QLabel(QStringLiteral("Value at cursor position"), group);
        SetGeometryTwips(cursorLabel, 60, 1470, WidthTwips - 120, 210);
        box.readout = new QLabel(group);
        box.readout->setObjectName(QStringLiteral("BoxValueAtCursor_%1").arg(i));
        box.readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Looks::FollowStyle(box.readout, [] {
            return QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 3px; padding-right: 3px; }")
                .arg(Looks::Css("#eef7ee", "#1f3323"), Looks::Css("#9cc99c", "#3f7a4c"));
        });
        SetGeometryTwips(box.readout, 60, 1680, WidthTwips - 120, 225);
    }
    // When the read-outs were taken: the cursor's time from the start of the record.
    m_cursorTime = new QLabel(this);
    m_cursorTime->setObjectName(QStringLiteral("LblCursorTime"));
    m_cursorTime->setAlignment(Qt::AlignCenter);
    // The time label sits at 3975, just under the second group, which ends at 2010 + 1950 = 3960.
    SetGeometryTwips(m_cursorTime, 0, 3975, WidthTwips, 210);
    hide();
}

void ScopeAnalysisPanel::showStatistics()
{
    for (int i = 0; i < 2; ++i) {
        // The display numbers channels from 1, while the boxes are indexed from 0.
        const TraceStatistics &s = m_display.statistics(i + 1);
        const QString texts[5] = {s.mean, s.minimum, s.maximum, s.deviation, s.resolution};
        for (int row = 0; row < 5; ++row)
            m_statistics[size_t(i)].values[size_t(row)]->setText(texts[row]);
        m_statistics[size_t(i)].readout->setText(m_display.readout(i + 1));
    }
    const QString time = m_display.readoutTime();
    // An empty time leaves the label blank rather than showing "Cursor at " alone.
    m_cursorTime->setText(time.isEmpty() ? QString() : QStringLiteral("Cursor at ") + time);
}
