/*
 * Builds and refreshes the side panel of the eight-channel scope. For each channel it lays out a
 * row with a colour box, a name and a value label, then adds the firmware, drive type and time
 * labels, the three scaling radio buttons and the checkable Cursor button. The panel keeps
 * references to a record, a channel table and a catalogue held elsewhere, and reads them only when
 * showChannels or showValues is called, so callers must call these after changing that data. User
 * actions leave as signals: scalingChosen with the option index, cursorToggled from the button,
 * and valueDoubleClicked with the channel index, caught by an event filter on the value labels.
 */
#include "scope/ui/EightChannelControls.h"

#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "params/ParameterCatalogue.h"
#include "scope/ui/ScopeWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace EightChannel;

namespace
{
// Channel rows in 1/1440 inch.
constexpr int RowTop = 60;
// Each row starts 240 twips below the one before and is 225 high, leaving 15 twips between rows;
// for example, channel 3 starts at 60 + 3 * 240 = 780.
constexpr int RowPitch = 240;
constexpr int RowHeight = 225;
constexpr int ColourLeft = 60;
// The box is smaller than the row and is centred in it with an offset of (225 - 165) / 2 = 30
// twips.
constexpr int ColourSize = 165;
constexpr int NameLeft = 300;
constexpr int NameWidth = 1755;
// The values column starts at 2115, which equals NarrowTwips, and ends at 3140, inside WideTwips,
// so it can be seen only when the panel is widened.
constexpr int ValueLeft = 2115;
constexpr int ValueWidth = 1025;
constexpr int ButtonHeight = 375;

// QColor::name gives the colour in #rrggbb form, and each box gets a grey 1-pixel border.
QString BoxStyle(const QColor &colour)
{
    return QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(colour.name());
}

// The picture of ButtonAdvanced: a cursor line over a small trace.
QIcon CursorIcon(int size)
{
    // The pixmap has size * ratio device pixels and declares that ratio, so it paints at size
    // logical pixels without being scaled up.
    const qreal ratio = Looks::PictureRatio();
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Looks::Pick(QColor(128, 0, 0), QColor(0xf0, 0x70, 0x70)), 1.5));
    QPainterPath trace(QPointF(1, size * 0.7));
    // The trace runs from the left edge at 70% of the height to the right edge at 30%, bending
    // through the two control points.
    trace.cubicTo(QPointF(size * 0.3, size * 0.1), QPointF(size * 0.6, size * 0.9), QPointF(size - 1, size * 0.3));
    painter.drawPath(trace);
    painter.setPen(QPen(Looks::Pick(QColor(0, 128, 0), QColor(0x4c, 0xd0, 0x6a)), 2));
    // The cursor line is vertical at 55% of the width and spans the full height.
    painter.drawLine(QPointF(size * 0.55, 0), QPointF(size * 0.55, size));
    return QIcon(pixmap);
}
} // namespace

EightChannelControls::EightChannelControls(const EightChannelRecord &record, const ChannelTable &table,
                                           const ParameterCatalogue &catalogue, QWidget *parent)
    : QFrame(parent), m_record(record), m_table(table), m_catalogue(catalogue)
{
    // Converts twips to this widget's pixels; it is used for the scaling box margins and the icon
    // size.
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    setObjectName(QStringLiteral("chandesc"));
    setFrameShape(QFrame::StyledPanel);
    // The label pointers are stored by channel index so that showChannels, showValues and
    // eventFilter can reach them later.
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        const int top = RowTop + c * RowPitch;
        auto *box = new QLabel(this);
        box->setObjectName(QStringLiteral("Chan_col_%1").arg(c));
        box->setStyleSheet(BoxStyle(PaletteQColor(m_table[size_t(c)].colour)));
        SetGeometryTwips(box, ColourLeft, top + (RowHeight - ColourSize) / 2, ColourSize, ColourSize);
        m_colourBoxes[size_t(c)] = box;
        auto *name = new QLabel(QStringLiteral("Unknown"), this);
        name->setObjectName(QStringLiteral("Chanel_%1").arg(c));
        SetGeometryTwips(name, NameLeft, top, NameWidth, RowHeight);
        m_names[size_t(c)] = name;
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("ChanVal_%1").arg(c));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setToolTip(QStringLiteral("Double click: the bits of this word"));
        // Double clicks on the value labels reach this panel's eventFilter. The labels stay hidden
        // until setValuesShown(true) is called.
        value->installEventFilter(this);
        value->hide();
        SetGeometryTwips(value, ValueLeft, top, ValueWidth, RowHeight);
        m_values[size_t(c)] = value;
    }
    // Leaves 120 twips below the last channel row; with eight channels this is 60 + 8 * 240 + 120
    // = 2100.
    const int labelsTop = RowTop + EightChannelRecord::ChannelCount * RowPitch + 120;
    auto label = [&](const char *name, const QString &text, int row) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        // Each label spans the narrow panel minus a 60-twip margin on each side, which is 2115 -
        // 120 = 1995 twips.
        SetGeometryTwips(l, ColourLeft, labelsTop + row * RowPitch, NarrowTwips - 2 * ColourLeft, RowHeight);
        return l;
    };
    m_firmware = label("LblFirmware", QStringLiteral("Firmware"), 0);
    m_driveType = label("LblDriveType", QStringLiteral("Drive type"), 1);
    // The time label starts empty and is filled by showChannels or setTimeText.
    m_scaleTime = label("LblScaleTime", QString(), 2);

    auto *scalingBox = new QFrame(this);
    scalingBox->setObjectName(QStringLiteral("FrameScaling"));
    auto *scalingLayout = new QVBoxLayout(scalingBox);
    scalingLayout->setContentsMargins(px(60), px(30), px(60), px(30));
    scalingLayout->setSpacing(0);
    auto *scalingTitle = new QLabel(QStringLiteral("Scaling"), scalingBox);
    QFont bold = scalingTitle->font();
    bold.setBold(true);
    scalingTitle->setFont(bold);
    scalingLayout->addWidget(scalingTitle);
    // The caption index is the mode emitted by scalingChosen and the index used by checkScaling,
    // so the Scaling values must map to these three positions in this order.
    const QString captions[3] = {QStringLiteral("Normal"), QStringLiteral("Auto"), QStringLiteral("1 Case/Chan")};
    for (int mode = 0; mode < 3; ++mode) {
        auto *option = new QRadioButton(captions[mode], scalingBox);
        option->setObjectName(QStringLiteral("OptionScaling_%1").arg(mode));
        scalingLayout->addWidget(option);
        // The buttons connect clicked rather than toggled, so a change made through checkScaling
        // does not emit scalingChosen back.
        connect(option, &QRadioButton::clicked, this, [this, mode] { emit scalingChosen(mode); });
        m_scalingOptions[size_t(mode)] = option;
    }
    // The three radio buttons share one parent and so exclude one another; Normal starts checked.
    m_scalingOptions[0]->setChecked(true);
    SetGeometryTwips(scalingBox, ColourLeft, labelsTop + 3 * RowPitch + 60, NarrowTwips - 2 * ColourLeft, 1080);

    m_advanced = new QPushButton(QStringLiteral("Cursor"), this);
    m_advanced->setObjectName(QStringLiteral("ButtonAdvanced"));
    m_advanced->setCheckable(true);
    Looks::Follow(m_advanced, [this, px] { m_advanced->setIcon(CursorIcon(px(240))); });
    m_advanced->setToolTip(QStringLiteral("Cursor and values"));
    // The scaling box ends at labelsTop + 780 + 1080, so the button starts 60 twips below it.
    SetGeometryTwips(m_advanced, ColourLeft, labelsTop + 3 * RowPitch + 1200, NarrowTwips - 2 * ColourLeft,
                     ButtonHeight);
    // Unlike the scaling options, toggled also fires for setCursorDown whenever the checked state
    // changes.
    connect(m_advanced, &QPushButton::toggled, this, &EightChannelControls::cursorToggled);
}

// Replaces the "Unknown" names and refreshes the colours and record labels from the current table,
// catalogue and record.
void EightChannelControls::showChannels()
{
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        m_colourBoxes[size_t(c)]->setStyleSheet(BoxStyle(PaletteQColor(m_table[size_t(c)].colour)));
        m_names[size_t(c)]->setText(m_catalogue.name(m_table[size_t(c)].parameter));
    }
    m_firmware->setText(FirmwareLabel(m_record.firmware));
    m_driveType->setText(DriveTypeLabel(m_record.driveType));
    // This overwrites any text set earlier through setTimeText.
    m_scaleTime->setText(FullTimeLabel(m_record.timeScaleCode));
}

void EightChannelControls::showValues(int sample)
{
    // The nominal current is worked out once for all channels; sample goes straight to
    // m_record.word without any check here.
    const int current = NominalCurrentOf(m_record.driveType);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c)
        m_values[size_t(c)]->setText(
            ChannelValueText(m_catalogue, m_table[size_t(c)].parameter, current, m_record.word(c, sample)));
}

void EightChannelControls::setValuesShown(bool shown)
{
    // Only visibility changes, so the values shown last remain in the labels while hidden.
    for (QLabel *value : m_values)
        value->setVisible(shown);
}

void EightChannelControls::setTimeText(const QString &text)
{
    m_scaleTime->setText(text);
}

void EightChannelControls::checkScaling(Scaling scaling)
{
    // The enum value is cast straight to an index. The option is checked only when it is not
    // already checked, and no scalingChosen is emitted because setChecked does not fire clicked.
    QRadioButton *option = m_scalingOptions[size_t(scaling)];
    if (!option->isChecked())
        option->setChecked(true);
}

bool EightChannelControls::cursorDown() const
{
    return m_advanced->isChecked();
}

void EightChannelControls::setCursorDown(bool down)
{
    // If the state changes, this emits cursorToggled through the toggled connection.
    m_advanced->setChecked(down);
}

bool EightChannelControls::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on a value label is consumed and reported with its channel index; every other
    // event, and events on other objects, go to QFrame.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
            if (watched == m_values[size_t(c)]) {
                emit valueDoubleClicked(c);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
