/*
 * Draws a row of text segments, of which at most one, the current text, is shown raised, and lets
 * the user pick another by clicking or with the Left and Right keys. segmentRect is the single
 * layout that both painting and hit-testing use, so a click lands on the segment drawn under it. A
 * pick by the user goes through choose, which emits activated, while setCurrentText changes the
 * current text without any signal. A current text that matches none of the options leaves every
 * segment unraised.
 */
#include "SegmentedPicker.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The fixed height, which sizeHint also reports.
constexpr int controlHeight = 24;
constexpr qreal outerRadius = 6;
constexpr qreal innerRadius = 5;
// How far the raised knob sits inside its segment on each side.
constexpr qreal inset = 2;

} // namespace

SegmentedPicker::SegmentedPicker(const QStringList &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    setFont(Fonts::system(13));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setCornerRadius(this, outerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(controlHeight);
}

void SegmentedPicker::setCurrentText(const QString &text)
{
    if (m_current == text)
        return;
    m_current = text;
    update();
}

// Example: a width of 300 and texts 10, 20 and 30 wide give a share of (300 − 60) / 3 = 80, so the
// segments span 0–90, 90–190 and 190–300. The rect's right edge is one less after rounding, so
// neighbours never overlap.
QRect SegmentedPicker::segmentRect(int index) const
{
    if (index < 0 || index >= m_options.size())
        return {};
    // Each segment is as wide as its text plus an equal share of the rest,
    // so that a long option is not cut while short ones have room to spare.
    const QFontMetricsF metrics(font());
    QList<qreal> textWidths;
    qreal allText = 0;
    for (const QString &option : m_options) {
        textWidths.append(metrics.horizontalAdvance(option));
        allText += textWidths.last();
    }
    // The index check above rules out an empty list here. When the texts are wider than the
    // widget, the share clamps to zero rather than going negative.
    const qreal share = qMax(0.0, (width() - allText) / m_options.size());
    qreal left = 0;
    for (int before = 0; before < index; ++before)
        left += textWidths.at(before) + share;
    // The last segment ends exactly at the widget's edge, so rounding leaves no gap at the right.
    const qreal right = index == m_options.size() - 1 ? width() : left + textWidths.at(index) + share;
    return QRect(QPoint(qRound(left), 0), QPoint(qRound(right) - 1, height() - 1));
}

QSize SegmentedPicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &option : m_options)
        widest = qMax(widest, metrics.horizontalAdvance(option));
    // At this width each segment gets at least 20 pixels beyond its own text, since every share in
    // segmentRect is then 20 or more.
    return QSize(int(m_options.size()) * (widest + 20), controlHeight);
}

void SegmentedPicker::choose(int index)
{
    // Out-of-range indices are ignored, so Left on the first segment and Right on the last do
    // nothing. activated is emitted even when the option was already current.
    if (index < 0 || index >= m_options.size())
        return;
    setCurrentText(m_options.at(index));
    Q_EMIT activated(m_current);
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the widget cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    for (int index = 0; index < m_options.size(); ++index) {
        if (segmentRect(index).contains(event->position().toPoint()))
            choose(index);
    }
}

void SegmentedPicker::keyPressEvent(QKeyEvent *event)
{
    // This is -1 when the current text is not an option; either arrow then picks the first
    // segment.
    const int current = int(m_options.indexOf(m_current));
    if (event->key() == Qt::Key_Left)
        choose(current < 0 ? 0 : current - 1);
    else if (event->key() == Qt::Key_Right)
        choose(current < 0 ? 0 : current + 1);
    else
        QWidget::keyPressEvent(event);
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    // Shrinking by half a pixel puts the 1-pixel border on pixel centres, so it is drawn crisp and
    // stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::separator(), 1));
    painter.setBrush(Palette::isDark() ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 13));
    painter.drawRoundedRect(area, outerRadius, outerRadius);

    // A value of -1 leaves no segment raised.
    const int chosen = int(m_options.indexOf(m_current));
    for (int index = 0; index < m_options.size(); ++index) {
        const QRectF segment = segmentRect(index);
        if (index == chosen) {
            const QRectF knob = segment.adjusted(inset, inset, -inset, -inset);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 25));
            // A faint copy half a pixel lower, drawn first, shows as a shadow under the knob.
            painter.drawRoundedRect(knob.translated(0, 0.5), innerRadius, innerRadius);
            painter.setBrush(Palette::isDark() ? QColor(100, 100, 100) : QColor(Qt::white));
            painter.drawRoundedRect(knob, innerRadius, innerRadius);
        } else if (index > 0 && index - 1 != chosen) {
            // A thin line between two unchosen neighbours.
            painter.setPen(QPen(Palette::separator(), 1));
            const qreal x = segment.left() + 0.5;
            painter.drawLine(QPointF(x, segment.top() + 6), QPointF(x, segment.bottom() - 6));
        }
        // Text longer than the segment, less 4 pixels, is cut short with an ellipsis.
        painter.setPen(Palette::primaryLabel());
        painter.setFont(font());
        painter.drawText(segment, Qt::AlignCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(m_options.at(index), Qt::ElideRight, int(segment.width()) - 4));
    }
}
