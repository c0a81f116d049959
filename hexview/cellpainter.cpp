#include "cellpainter.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>

void CellPainter::set_layout(const QWidget *widget, int cell_width, int row_height,
                             int chars_per_cell, int cells_per_row)
{
    // The font at the widget's resolution, as the widget's own painter resolves it.
    font = QRawFont::fromFont(QFont(widget->font(), widget));
    this->cell_width = cell_width;
    this->row_height = row_height;
    this->chars_per_cell = chars_per_cell;
    ascent = font.ascent();
    space_glyph = font.glyphIndexesForString(QStringLiteral(" ")).value(0);

    // The grid's fonts are fixed-pitch: every character advances as far as "0".
    const qreal advance =
        font.advancesForGlyphIndexes(font.glyphIndexesForString(QStringLiteral("0"))).value(0).x();
    fill_width = qMin(cell_width, qRound(chars_per_cell * advance));
    positions.clear();
    positions.reserve(cells_per_row * chars_per_cell);
    for (int cell = 0; cell < cells_per_row; ++cell) {
        for (int slot = 0; slot < chars_per_cell; ++slot)
            positions.append(QPointF(cell * cell_width + slot * advance, 0));
    }
    find_fitting(advance);
}

// Only the characters a row draws are measured, when first drawn: the hex view draws 17 of
// the 128, and measuring each glyph's ink is a good part of the window's start-up.
void CellPainter::find_fitting(qreal advance)
{
    char_advance = advance;
    fitting.fill(unknown, chars_per_cell * 128);
}

bool CellPainter::fits(QChar c, int slot) const
{
    const ushort code = c.unicode();
    if (code >= 128)
        return false;
    if (fitting[slot * 128 + code] == unknown) {
        const QRectF ink = font.boundingRect(font.glyphIndexesForString(c).value(0));
        for (int place = 0; place < chars_per_cell; ++place) {
            const qreal x = place * char_advance;
            fitting[place * 128 + code] =
                ink.isEmpty() ||
                (std::floor(x + ink.left()) >= 0 && std::ceil(x + ink.right()) <= cell_width &&
                 std::floor(ascent + ink.top()) >= 0 &&
                 std::ceil(ascent + ink.bottom()) <= row_height);
        }
    }
    return fitting[slot * 128 + code];
}

void CellPainter::paint_row(QPainter *painter, const QPalette &palette, int row,
                            const QString &text, const QVector<Mark> &marks) const
{
    // A glyph that reaches out of its cell is drawn on its own, clipped to the cell as the
    // cell's own drawing would clip it; the runs draw a space in its place.
    const QVector<quint32> glyphs = font.glyphIndexesForString(text);
    QVector<quint32> run_glyphs = glyphs;
    QVector<int> clipped;
    for (int i = 0; i < glyphs.size(); ++i) {
        if (!fits(text.at(i), i % chars_per_cell)) {
            clipped.append(i);
            run_glyphs[i] = space_glyph;
        }
    }

    int first = 0;
    while (first < marks.size()) {
        int end = first + 1;
        while (end < marks.size() && marks[end] == marks[first])
            ++end;
        const bool joined = end < marks.size() && marks[end] != Plain;
        paint_run(painter, palette, row, first, end, marks[first], joined, run_glyphs);
        first = end;
    }
    for (int i : clipped)
        paint_clipped(painter, palette, row, i, glyphs, marks[i / chars_per_cell]);
}

static QColor pen_colour(const QPalette &palette, CellPainter::Mark mark)
{
    return mark == CellPainter::Plain ? palette.windowText().color() : palette.brightText().color();
}

// Paints cells first to end - 1, which share their mark; joined when the cell after them
// is marked too.
void CellPainter::paint_run(QPainter *painter, const QPalette &palette, int row, int first, int end,
                            Mark mark, bool joined, const QVector<quint32> &glyphs) const
{
    // Plain cells lie on the widget's own background, which has their colour already.
    if (mark == Selected)
        fill_run(painter, row, first, end, joined, palette.link());
    else if (mark == Highlighted)
        fill_run(painter, row, first, end, joined, palette.highlight());
    painter->setPen(pen_colour(palette, mark));

    const int from = first * chars_per_cell;
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs.constData() + from, positions.constData() + from,
                   (end - first) * chars_per_cell);
    painter->drawGlyphRun(QPointF(0, row * row_height + ascent), run);
}

// Marked cells side by side form one band, also where a cell's text is narrower than the
// cell; the band ends at its last text's edge, as drawing that text would leave it.
void CellPainter::fill_run(QPainter *painter, int row, int first, int end, bool joined,
                           const QBrush &brush) const
{
    const int left = first * cell_width;
    const int right = joined ? end * cell_width : (end - 1) * cell_width + fill_width;
    painter->fillRect(left, row * row_height, right - left, row_height, brush);
}

// Paints character i of the row on its own, clipped to its cell.
void CellPainter::paint_clipped(QPainter *painter, const QPalette &palette, int row, int i,
                                const QVector<quint32> &glyphs, Mark mark) const
{
    painter->save();
    painter->setClipRect((i / chars_per_cell) * cell_width, row * row_height, cell_width,
                         row_height);
    painter->setPen(pen_colour(palette, mark));
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs.constData() + i, positions.constData() + i, 1);
    painter->drawGlyphRun(QPointF(0, row * row_height + ascent), run);
    painter->restore();
}
