#ifndef CELLPAINTER_H
#define CELLPAINTER_H

#include <QPointF>
#include <QRawFont>
#include <QVector>

class QPainter;
class QPalette;
class QString;
class QWidget;

// Paints a grid of character cells one row at a time. The picture is the same as drawing
// each cell's text on its own, clipped to the cell on an opaque background that fills the
// whole cell where the next one is marked too, but a row takes one fill per run of marked
// cells and one glyph run per run of like cells.
class CellPainter
{
public:
    enum Mark { Plain, Selected, Highlighted };

    // Cells of chars_per_cell characters in the widget's font, cell_width by row_height
    // pixels, up to cells_per_row of them in a row.
    void set_layout(const QWidget *widget, int cell_width, int row_height, int chars_per_cell,
                    int cells_per_row);

    // Paints row `row`: text holds chars_per_cell characters for each of marks.size() cells.
    void paint_row(QPainter *painter, const QPalette &palette, int row, const QString &text,
                   const QVector<Mark> &marks) const;

private:
    void find_fitting(qreal advance);
    bool fits(QChar c, int slot) const;
    void paint_run(QPainter *painter, const QPalette &palette, int row, int first, int end,
                   Mark mark, bool joined, const QVector<quint32> &glyphs) const;
    void fill_run(QPainter *painter, int row, int first, int end, bool joined,
                  const QBrush &brush) const;
    void paint_clipped(QPainter *painter, const QPalette &palette, int row, int i,
                       const QVector<quint32> &glyphs, Mark mark) const;

    QRawFont font;
    // Where each character of a row starts. A cell's text starts at the cell's whole-pixel
    // left edge and goes on at the font's fractional advance, so one string drawn across
    // several cells would drift off the grid.
    QVector<QPointF> positions;
    int cell_width = 0;
    int row_height = 0;
    int chars_per_cell = 1;
    // The part of a band's last cell its text's background covers: the text's width, cut at
    // the cell's edge. Narrower than the cell when the font's advance is below its rounded
    // width.
    int fill_width = 0;
    qreal ascent = 0;
    quint32 space_glyph = 0;
    qreal char_advance = 0;
    // Whether ASCII character c, at place `slot` in its cell, inks nothing outside the
    // cell: fitting[slot * 128 + c], measured when first asked.
    static constexpr qint8 unknown = -1;
    mutable QVector<qint8> fitting;
};

#endif
