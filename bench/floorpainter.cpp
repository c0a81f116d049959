#include "floorpainter.h"

#include "hexwidget.h"
#include "txtdisplaywidget.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

FloorPainter::FloorPainter(HexWidget *hex) : hex(hex), text(hex->text_display) {}

bool FloorPainter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (watched == hex)
        paint_hex();
    else if (watched == text)
        paint_text();
    return true;
}

void FloorPainter::paint_hex()
{
    QPainter painter(hex);
    painter.setFont(hex->font());
    painter.setPen(QApplication::palette(hex).windowText().color());
    const int ascent = hex->fontMetrics().ascent();
    int index = 0;
    for (int row = 0; row < hex->rows; ++row) {
        QString line;
        for (int col = 0; col < hex->columns; ++col) {
            line += hex->column_text(index);
            index += hex->bytes_per_column;
        }
        painter.drawText(0, row * hex->row_height + ascent, line);
    }
}

void FloorPainter::paint_text()
{
    QPainter painter(text);
    painter.setFont(text->font());
    painter.setPen(QApplication::palette(text).windowText().color());
    const QFontMetrics metrics = text->fontMetrics();
    for (int row = 0; row < text->rows; ++row) {
        QString line;
        for (int column = 0; column < text->chars_per_row; ++column)
            line += text->cell_text(row, column);
        painter.drawText(0, row * metrics.height() + metrics.ascent(), line);
    }
}
