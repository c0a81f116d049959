#ifndef BYTERANGE_H
#define BYTERANGE_H

#include <QtGlobal>

// One inclusive range of file offsets, painted by the hex view and the text column alike.
// A cell of the grid holds bytes_per_column bytes; it is inside the range when any of its
// bytes is.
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
    void start_at(int col, int row, qint64 base);
    void extend_to(int col, int row, qint64 base);
    void clear();

    // The first byte of the cell, clamped to 0 for cells left of or above the file's start.
    quint64 cell_offset(int col, int row, qint64 base) const;
    quint64 first() const { return qMin(start, end); }
    // The last byte of the last cell in the range.
    quint64 last() const;
};

#endif
