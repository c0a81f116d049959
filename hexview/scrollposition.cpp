#include "scrollposition.h"

#include <climits>
#include <cmath>

namespace {

// Steps at each end of the bar that move one row each when the file has too many rows for
// even steps of at most a page.
const qint64 edge_steps = qint64(1) << 16;

// a x b / c, rounded down, for 0 <= a <= c <= INT_MAX and b >= 0, without overflowing.
qint64 scaled(qint64 a, qint64 b, qint64 c)
{
    return a * (b / c) + a * (b % c) / c;
}

} // namespace

void ScrollPosition::set_layout(qint64 file_size, qint64 bytes_per_row, qint64 page_rows)
{
    row_bytes = bytes_per_row;
    max_row = 0;
    if (row_bytes > 0) {
        // Truncated toward zero: a file short of a page by less than a row still gets a
        // second step. Page sizes come from widget sizes, far below the 64-bit range.
        const qint64 rows_past_page = (file_size - row_bytes * page_rows) / row_bytes;
        // A page of one row would otherwise end past the file, showing nothing. Bounded
        // before the step is added, which a file of the greatest size would overflow.
        const qint64 last_row = qMax<qint64>(file_size - 1, 0) / row_bytes;
        max_row = qMax<qint64>(qMin(rows_past_page, last_row - 1) + 1, 0);
    }
    max_step = int(qMin<qint64>(max_row, INT_MAX));
    edge = 0;
    // Even steps are at most a page apart while each covers no more rows than a page holds.
    // Past that no mapping of the bar shows every row: the rows it skips then fall between
    // the steps in the middle of the bar, and the steps at its ends move one row each.
    const qint64 rows_per_step = max_row / INT_MAX + (max_row % INT_MAX != 0);
    if (max_row > INT_MAX && rows_per_step > page_rows)
        edge = edge_steps;
}

qint64 ScrollPosition::row_at(int step) const
{
    const qint64 s = qBound(0, step, max_step);
    if (max_row == max_step)
        return s;
    if (s <= edge)
        return s;
    if (s >= max_step - edge)
        return max_row - (max_step - s);
    return edge + scaled(s - edge, max_row - 2 * edge, max_step - 2 * edge);
}

qint64 ScrollPosition::first_byte(int step) const
{
    return row_at(step) * row_bytes;
}

// The greatest step whose row is at most row.
int ScrollPosition::step_at_or_before(qint64 row) const
{
    if (row >= max_row)
        return max_step;
    if (max_row == max_step || row <= edge)
        return int(row);
    if (row >= max_row - edge)
        return int(max_step - (max_row - row));
    // A close guess in floating point, made exact against row_at.
    const double share = double(row - edge) / double(max_row - 2 * edge);
    int step = int(qBound<qint64>(edge, edge + std::llround(share * double(max_step - 2 * edge)),
                                  max_step - edge));
    while (step > edge && row_at(step) > row)
        --step;
    while (step < max_step - edge && row_at(step + 1) <= row)
        ++step;
    return step;
}

int ScrollPosition::step_of(qint64 start) const
{
    if (row_bytes <= 0 || start <= 0)
        return 0;
    const int step = step_at_or_before(start / row_bytes);
    if (step < max_step && first_byte(step + 1) - start < start - first_byte(step))
        return step + 1;
    return step;
}

qint64 ScrollPosition::clamp(qint64 start) const
{
    // Without a row length there is no last page; the place is kept for the next layout.
    if (row_bytes <= 0)
        return qMax<qint64>(start, 0);
    return qBound<qint64>(0, start, last_page_start());
}

qint64 ScrollPosition::moved(qint64 start, qint64 rows) const
{
    const qint64 from = clamp(start);
    if (row_bytes <= 0)
        return from;
    // Compared in rows before any product is formed, so no sum leaves the file's range.
    if (rows > 0) {
        const qint64 room = last_page_start() - from;
        return rows > room / row_bytes ? last_page_start() : from + rows * row_bytes;
    }
    return rows < -(from / row_bytes) ? 0 : from + rows * row_bytes;
}
