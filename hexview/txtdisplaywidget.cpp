#include "txtdisplaywidget.h"
#include "byterange.h"
#include "trtable.h"
#include "viewfont.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>

TxtDisplayWidget::TxtDisplayWidget(QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setEnabled(true);
    setCursor(Qt::IBeamCursor);
    setFont(stored_view_font());
}

void TxtDisplayWidget::relayout()
{
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

void TxtDisplayWidget::resizeEvent(QResizeEvent *)
{
    const QFontMetrics metrics = fontMetrics();
    char_width = metrics.horizontalAdvance("0");
    line_height = metrics.height();
    chars_per_row = quint16(char_width > 0 ? width() / char_width : 0);
    rows = quint16(line_height > 0 ? height() / line_height : 0);
    cell_painter.set_layout(this, char_width, line_height, 1, chars_per_row);
}

// Rows follow the hex view's rows, whatever this widget's own width, so that both mark
// the same bytes. The ranges carry the hex view's row layout once a file has been opened.
qint64 TxtDisplayWidget::bytes_per_row() const
{
    if (!selection)
        return chars_per_row;
    return qint64(selection->columns) * selection->bytes_per_column;
}

// The byte at a cell, or -1 where the cell shows no byte of the page.
qint64 TxtDisplayWidget::page_position(int row, int column) const
{
    const qint64 row_bytes = bytes_per_row();
    const qint64 position = row * row_bytes + column;
    if (!buffer || row < 0 || column < 0 || column >= row_bytes || position >= buffer->size())
        return -1;
    return position;
}

qint64 TxtDisplayWidget::offset_at(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || char_width <= 0 || line_height <= 0)
        return -1;
    const int row = pos.y() / line_height;
    const int column = pos.x() / char_width;
    return row < rows && column < chars_per_row ? cell_offset(row, column) : -1;
}

// The file offset of the byte a cell shows, or -1 where it shows none.
qint64 TxtDisplayWidget::cell_offset(int row, int column) const
{
    const qint64 position = page_position(row, column);
    return position < 0 ? -1 : *view_start + position;
}

QString TxtDisplayWidget::cell_text(int row, int column) const
{
    return QString(cell_char(row, column));
}

QChar TxtDisplayWidget::cell_char(int row, int column) const
{
    const qint64 position = page_position(row, column);
    if (position < 0)
        return QLatin1Char(' ');
    return QLatin1Char(table->printable[quint8(buffer->at(int(position)))]);
}

// The same colours and precedence as the hex view, for the byte the cell shows.
CellPainter::Mark TxtDisplayWidget::mark(int row, int column) const
{
    const qint64 offset = cell_offset(row, column);
    if (selection && selection->active && selection->contains_byte(offset))
        return CellPainter::Selected;
    if (highlight_range && highlight_range->active && highlight_range->contains_byte(offset))
        return CellPainter::Highlighted;
    return CellPainter::Plain;
}

void TxtDisplayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette palette = QApplication::palette(this);
    QString text(chars_per_row, QLatin1Char(' '));
    QVector<CellPainter::Mark> marks(chars_per_row);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < chars_per_row; ++column) {
            text[column] = cell_char(row, column);
            marks[column] = mark(row, column);
        }
        cell_painter.paint_row(&painter, palette, row, text, marks);
    }
}
