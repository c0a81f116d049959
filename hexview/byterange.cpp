#include "byterange.h"

#include <limits>

qint64 ByteRange::cell_offset(int col, int row, qint64 base) const
{
    // A pointer far outside the grid names a cell no file reaches: keep the sums in range.
    const qint64 highest = std::numeric_limits<qint64>::max();
    const qint64 lowest = std::numeric_limits<qint64>::min();
    const qint64 limit = highest / 256;
    const qint64 step = qBound(-limit, qint64(row) * columns + col, limit) * bytes_per_column;
    if (step > 0 && base > highest - step)
        return highest;
    if (step < 0 && base < lowest - step)
        return lowest;
    return base + step;
}

bool ByteRange::contains(int col, int row, qint64 base) const
{
    const qint64 last_start = std::numeric_limits<qint64>::max() - (bytes_per_column - 1);
    const qint64 first_byte = cell_offset(col, row, base);
    return contains_any(first_byte, qMin(first_byte, last_start) + (bytes_per_column - 1));
}

bool ByteRange::contains_byte(qint64 offset) const
{
    return contains_any(offset, offset);
}

// Whether any byte from first_byte to last_byte is inside; bytes at or past the file's
// size never are.
bool ByteRange::contains_any(qint64 first_byte, qint64 last_byte) const
{
    if (size == 0 || last_byte < 0)
        return false;
    const quint64 top = qMin(last(), size - 1);
    return quint64(qMax<qint64>(first_byte, 0)) <= top && quint64(last_byte) >= first();
}

void ByteRange::start_at(qint64 offset)
{
    start = end = quint64(qMax<qint64>(offset, 0));
    active = true;
}

void ByteRange::extend_to(qint64 offset)
{
    end = quint64(qMax<qint64>(offset, 0));
    active = true;
}

void ByteRange::clear()
{
    active = false;
    start = end = 0;
}
