#include "byterange.h"

quint64 ByteRange::cell_offset(int col, int row, qint64 base) const
{
    const qint64 cell = qint64(row) * columns + col;
    const qint64 offset = base + cell * bytes_per_column;
    return offset < 0 ? 0 : quint64(offset);
}

bool ByteRange::contains(int col, int row, qint64 base) const
{
    return contains_byte(qint64(cell_offset(col, row, base)));
}

bool ByteRange::contains_byte(qint64 offset) const
{
    if (offset < 0 || quint64(offset) >= size)
        return false;
    const quint64 cell_first = quint64(offset) - quint64(offset) % quint64(bytes_per_column);
    const quint64 cell_last = cell_first + quint64(bytes_per_column) - 1;
    return cell_first <= qMax(start, end) && cell_last >= first();
}

quint64 ByteRange::last() const
{
    const quint64 top = qMax(start, end);
    return top - top % quint64(bytes_per_column) + quint64(bytes_per_column) - 1;
}

void ByteRange::start_at(int col, int row, qint64 base)
{
    start = end = cell_offset(col, row, base);
    active = true;
}

void ByteRange::extend_to(int col, int row, qint64 base)
{
    end = cell_offset(col, row, base);
    active = true;
}

void ByteRange::clear()
{
    active = false;
    start = end = 0;
}
