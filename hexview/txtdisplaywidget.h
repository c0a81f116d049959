#ifndef TXTDISPLAYWIDGET_H
#define TXTDISPLAYWIDGET_H

#include "cellpainter.h"

#include <QWidget>

struct ByteRange;
class TrTable;

// The printable characters of the hex view's page. Owns no data: it paints what the hex
// view hands it, row for row beside the hex view's rows.
class TxtDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TxtDisplayWidget(QWidget *parent = nullptr);

    void set_buffer(const QByteArray *b) { buffer = b; }
    void set_table(const TrTable *t) { table = t; }
    void set_selection(ByteRange *range) { selection = range; }
    void set_highlight_range(ByteRange *range) { highlight_range = range; }
    void set_view_start(const qint64 *start) { view_start = start; }
    void relayout();

    // The character the cell shows: the byte of the hex view's row at the same height.
    QString cell_text(int row, int column) const;

    // The file offset of the byte whose character is under pos, or -1 over a blank cell,
    // outside the grid or with no page.
    qint64 offset_at(const QPoint &pos) const;

    quint16 chars_per_row = 0;
    quint16 rows = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 bytes_per_row() const;
    qint64 page_position(int row, int column) const;
    qint64 cell_offset(int row, int column) const;
    QChar cell_char(int row, int column) const;
    CellPainter::Mark mark(int row, int column) const;

    const QByteArray *buffer = nullptr;
    int char_width = 0;
    int line_height = 0;
    const TrTable *table = nullptr;
    ByteRange *selection = nullptr;
    ByteRange *highlight_range = nullptr;
    const qint64 *view_start = nullptr;
    CellPainter cell_painter;
};

#endif
