#include "offsetgutter.h"

#include "hexwidget.h"

#include <QPainter>

OffsetGutter::OffsetGutter(HexWidget *hex_widget, QWidget *parent)
    : QWidget(parent), hex_widget(hex_widget)
{
    setObjectName("offset_gutter");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFont(hex_widget->font());
    setFixedWidth(wanted_width());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(hex_widget, SIGNAL(updating()), this, SLOT(follow_view()));
}

int OffsetGutter::digits_for(qint64 size)
{
    int needed = 1;
    for (quint64 largest = quint64(qMax<qint64>(size - 1, 0)); largest >= 16; largest /= 16)
        ++needed;
    return qMax(needed, least_digits);
}

QString OffsetGutter::label(int row) const
{
    const qint64 size = hex_widget->laid_out_size();
    const qint64 row_bytes = hex_widget->bytes_per_row();
    if (row < 0 || row >= hex_widget->rows || row_bytes <= 0)
        return QString();
    // Compared before the sum is formed: near the greatest offset it would overflow.
    if (hex_widget->view_start >= size ||
        qint64(row) > (size - 1 - hex_widget->view_start) / row_bytes)
        return QString();
    const qint64 offset = hex_widget->view_start + row * row_bytes;
    return QString::number(offset, 16).toUpper().rightJustified(digits, '0');
}

// Half a character of room on either side of the digits.
int OffsetGutter::wanted_width() const
{
    return (digits + 1) * fontMetrics().horizontalAdvance('0');
}

void OffsetGutter::follow_view()
{
    if (font() != hex_widget->font())
        setFont(hex_widget->font());
    digits = digits_for(hex_widget->laid_out_size());
    const int old_width = maximumWidth(), new_width = wanted_width();
    if (new_width != old_width) {
        setFixedWidth(new_width);
        emit width_changed(new_width - old_width);
    }
    update();
}

void OffsetGutter::paintEvent(QPaintEvent *)
{
    if (!hex_widget->file || hex_widget->row_height <= 0)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const int half = fontMetrics().horizontalAdvance('0') / 2;
    const int top = hex_widget->y() - y();
    const int baseline = fontMetrics().ascent();
    for (int row = 0; row < hex_widget->rows; ++row) {
        const QString text = label(row);
        if (text.isEmpty())
            break;
        painter.drawText(half, top + row * hex_widget->row_height + baseline, text);
    }
}
