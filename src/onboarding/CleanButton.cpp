/*
 * Paints a rounded button by hand. paintEvent goes through paintButton and, when the style is not
 * enabled, draws through an offscreen layer to dim it. labelRect centres the block of spinner and
 * title using sizeHint. placeSpinner and paintButton both use labelRect, so the spinner is placed
 * again on resize, font change and progress change. The pressed and released signals and focus
 * loss animate m_pressScale, and each change of that value repaints.
 */
#include "CleanButton.h"

#include "ui/ActivitySpinner.h"
#include "ui/ButtonKeys.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int verticalPadding = 16;
constexpr qreal cornerRadius = 12;
constexpr qreal pressedScale = 0.98;
constexpr qreal disabledOpacity = 0.6;
constexpr qreal spinnerScale = 0.8;
constexpr int spinnerSpacing = 8;

} // namespace

CleanButton::CleanButton(const QString &title, CleanButtonStyle style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_spinner(new ActivitySpinner(this))
{
    setText(title);
    setAccessibleName(title);
    setFont(Fonts::custom(Fonts::hafferMedium, 16));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab gives focus; a click does not.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setCornerRadius(this, cornerRadius);
    m_spinner->setColour(Qt::white);
    m_spinner->setLook(spinnerScale, 1);
    // The spinner passes mouse events through to the button beneath it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    // qOverload selects the update() that takes no arguments.
    connect(&m_pressScale, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    // Pressing, releasing and dragging the pointer off and back on the
    // button all come with one of these.
    connect(this, &QAbstractButton::pressed, this, &CleanButton::followDownState);
    connect(this, &QAbstractButton::released, this, &CleanButton::followDownState);
}

void CleanButton::setButtonStyle(CleanButtonStyle style)
{
    m_style = style;
    update();
}

void CleanButton::setShowsProgress(bool shows)
{
    m_showsProgress = shows;
    m_spinner->setVisible(shows);
    // labelRect depends on m_showsProgress through sizeHint, so the spinner is placed again.
    placeSpinner();
    update();
}

int CleanButton::spinnerSide() const
{
    return fontMetrics().height();
}

QSize CleanButton::sizeHint() const
{
    // Example: a title 120.3 wide rounds up to 121. With progress on and a font 20 high, the width
    // is 121 + 20 + 8 = 149 and the height is 20 + 2 × 16 = 52.
    int width = qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    if (m_showsProgress)
        width += spinnerSide() + spinnerSpacing;
    return QSize(width, fontMetrics().height() + 2 * verticalPadding);
}

QSize CleanButton::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts squeeze the button below its title's width; paintButton
    // then elides the title.
    return QSize(0, sizeHint().height());
}

QRectF CleanButton::labelRect() const
{
    // Continuing the example on a button 300 by 52: the label is 149 by 20 at (75.5, 16), and the
    // spinner goes at (75, 16) after truncation. On a button 100 wide the label shrinks to 100,
    // leaving the title 72, so it gets elided.
    const QSizeF label = QSizeF(qMin(sizeHint().width(), width()), fontMetrics().height());
    return QRectF(QPointF((width() - label.width()) / 2, (height() - label.height()) / 2), label);
}

void CleanButton::placeSpinner()
{
    const QRectF label = labelRect();
    m_spinner->setGeometry(int(label.left()), int(label.top()), spinnerSide(), spinnerSide());
}

void CleanButton::resizeEvent(QResizeEvent *event)
{
    placeSpinner();
    QAbstractButton::resizeEvent(event);
}

void CleanButton::changeEvent(QEvent *event)
{
    // The size hint and the spinner side both follow the font metrics.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        placeSpinner();
    }
    QAbstractButton::changeEvent(event);
}

void CleanButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_style.isEnabled) {
        paintButton(painter);
        return;
    }
    // Dimmed as a whole, so that the background does not show through the title.
    QPixmap layer(size() * devicePixelRatio());
    layer.setDevicePixelRatio(devicePixelRatio());
    layer.fill(Qt::transparent);
    QPainter layerPainter(&layer);
    paintButton(layerPainter);
    layerPainter.end();
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, layer);
}

void CleanButton::paintButton(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // At 0.98, a button 300 by 52 is drawn about 294 by 51, shrunk around its centre.
    painter.scale(m_pressScale.value(), m_pressScale.value());
    painter.translate(-centre);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(
        shape, m_style.isPrimary ? Palette::blue() : Palette::withOpacity(Palette::quaternaryLabel(), 0.5));

    QRectF title = labelRect();
    if (m_showsProgress)
        title.setLeft(title.left() + spinnerSide() + spinnerSpacing);
    painter.setPen(m_style.isPrimary ? QColor(Qt::white) : Palette::primaryLabel());
    painter.setFont(font());
    // Cut with "…" only when the button is narrower than its title.
    const QString shown = title.width() < QFontMetricsF(font()).horizontalAdvance(text())
        ? fontMetrics().elidedText(text(), Qt::ElideRight, int(title.width()))
        : text();
    painter.drawText(
        title.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CleanButton::followDownState()
{
    m_pressScale.animateTo(isDown() ? pressedScale : 1, Motion::easeInOut(0.1));
}

void CleanButton::keyPressEvent(QKeyEvent *event)
{
    // When the helper reports the key as handled, the base class never sees it.
    if (!ButtonKeys::pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

void CleanButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // This runs after the base handler, so isDown() reflects any down state that handler cleared,
    // and the scale returns to 1 when focus leaves during a press.
    followDownState();
}
