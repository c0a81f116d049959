#ifndef BYTERANGE_H
#define BYTERANGE_H

#include <QtGlobal>

// One inclusive range of file offsets, painted by the hex view and the text column alike.
// The range holds exact bytes. Its row layout is the hex view's grid, whose cells of
// bytes_per_column bytes start at the page's first byte; a cell is marked when any of its
// bytes is inside, a character of the text column when its byte is.
struct ByteRange
{
    qint32 columns = 0;
    quint64 start = 0;
    quint64 end = 0;
    quint64 size = 0;
    bool active = false;
    int bytes_per_column = 1;

    bool contains(int col, int row, qint64 base) const;
    bool contains_byte(qint64 offset) const;
    // Offsets before the file's start are recorded as 0.
    void start_at(qint64 offset);
    void extend_to(qint64 offset);
    void clear();

    // The first byte of cell (col, row) of the grid whose cell (0, 0) starts at base. Cells
    // left of or above the grid lie before base, and may lie before the file's start.
    qint64 cell_offset(int col, int row, qint64 base) const;
    quint64 first() const { return qMin(start, end); }
    quint64 last() const { return qMax(start, end); }

private:
    bool contains_any(qint64 first_byte, qint64 last_byte) const;
};

#endif
