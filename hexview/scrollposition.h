#ifndef SCROLLPOSITION_H
#define SCROLLPOSITION_H

#include <QtGlobal>

// Where a page may start in a file of rows, and how the scroll bar's int steps map onto
// those 64-bit first bytes. The page's first byte is the truth; a step is only the bar's
// nearest picture of it. No operation overflows, whatever its argument.
class ScrollPosition
{
public:
    // A file of file_size bytes shown in pages of page_rows rows of bytes_per_row bytes.
    void set_layout(qint64 file_size, qint64 bytes_per_row, qint64 page_rows);

    // The bar's greatest step.
    int maximum() const { return max_step; }
    // The first byte of the page at the bar's maximum.
    qint64 last_page_start() const { return max_row * row_bytes; }

    // The page's first byte at a step of the bar.
    qint64 first_byte(int step) const;
    // The step whose page starts nearest to a page starting at byte start.
    int step_of(qint64 start) const;

    // start kept inside 0 .. last_page_start().
    qint64 clamp(qint64 start) const;
    // The first byte `rows` rows after (negative: before) start, clamped.
    qint64 moved(qint64 start, qint64 rows) const;

private:
    qint64 row_at(int step) const;
    int step_at_or_before(qint64 row) const;

    qint64 row_bytes = 0;
    // Rows from the first page's start to the last page's.
    qint64 max_row = 0;
    int max_step = 0;
    // Steps at each end of the bar that move one row each; 0 while the steps are even.
    qint64 edge = 0;
};

#endif
