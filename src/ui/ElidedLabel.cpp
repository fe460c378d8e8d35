/*
 * Draws one line of text, cut with an ellipsis at its right end when it is too wide. The widget
 * keeps two strings: the text as given, which text() returns, and a copy with each line break
 * turned into a space, which is measured and drawn. Its width hint is the full line, its minimum
 * width is zero, and its height is always one line.
 */
#include "ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

// Each of the four break characters becomes one space, so the length stays the same: "a\r\nb"
// becomes "a", two spaces, "b".
QString oneLine(QString text)
{
    for (const QChar lineBreak :
        { QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator) })
        text.replace(lineBreak, QLatin1Char(' '));
    return text;
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_line(oneLine(text))
{
    setFont(font);
    setColour(colour);
    // Fixed vertically: the label is always one line high, whatever room the layout offers.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    m_text = text;
    m_line = oneLine(text);
    // The size hint is measured from m_line, so the layout has to ask again.
    updateGeometry();
    update();
}

QColor ElidedLabel::colour() const
{
    return palette().color(QPalette::WindowText);
}

void ElidedLabel::setColour(const QColor &colour)
{
    // The colour lives in the palette's WindowText role, which colour() and paintEvent() both read
    // back.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

QString ElidedLabel::displayedText() const
{
    // The cut depends on the widget's current width; a line that fits comes back whole.
    return fontMetrics().elidedText(m_line, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    // Whole pixels, rounded up: a width a fraction short would cut the text.
    return QSize(qCeil(QFontMetricsF(font()).horizontalAdvance(m_line)) + 1, fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the label as far as it likes; displayedText()
    // then cuts the line shorter.
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}
