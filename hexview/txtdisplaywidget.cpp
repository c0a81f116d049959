#include "txtdisplaywidget.h"
#include "byterange.h"
#include "trtable.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QSettings>

TxtDisplayWidget::TxtDisplayWidget(QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setEnabled(true);
    setCursor(Qt::IBeamCursor);
    QSettings settings;
    settings.beginGroup("hexview");
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setPointSize(settings.value("fontsize", 12).toInt());
    setFont(font);
    settings.endGroup();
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
}

// Rows follow the hex view's rows, whatever this widget's own width, so that both mark
// the same bytes. The ranges carry the hex view's row layout once a file has been opened.
int TxtDisplayWidget::bytes_per_row() const
{
    if (!selection)
        return chars_per_row;
    return selection->columns * selection->bytes_per_column;
}

void TxtDisplayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const QPalette palette = QApplication::palette(this);
    painter.setBackgroundMode(Qt::OpaqueMode);
    const int row_bytes = bytes_per_row();
    const int page_size = buffer ? buffer->size() : 0;
    for (int row = 0; row < rows; ++row) {
        const int row_start = row * row_bytes;
        for (int column = 0; column < chars_per_row; ++column) {
            const int position = row_start + column;
            const bool in_page = column < row_bytes && position < page_size;
            const qint64 offset = in_page ? *view_start + position : 0;
            QString text(' ');
            if (in_page)
                text = QChar(table->printable[quint8(buffer->at(position))]);
            if (in_page && selection && selection->active && selection->contains_byte(offset)) {
                painter.setBackground(palette.link());
                painter.setPen(palette.brightText().color());
            } else if (in_page && highlight_range && highlight_range->active &&
                       highlight_range->contains_byte(offset)) {
                painter.setBackground(palette.highlight());
                painter.setPen(palette.brightText().color());
            } else {
                painter.setBackground(palette.base());
                painter.setPen(palette.windowText().color());
            }
            painter.drawText(QRect(char_width * column, line_height * row, char_width, line_height),
                             Qt::AlignLeft, text);
        }
    }
}
