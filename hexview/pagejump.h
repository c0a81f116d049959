#ifndef PAGEJUMP_H
#define PAGEJUMP_H

#include <QtGlobal>

class HexWidget;

// Moves the page so that offset's row is its top row, or to the last page when offset lies
// on it. Rows count from the file's start, as the scroll bar's steps do.
void scroll_to_row_of(HexWidget *view, qint64 offset);

// Whether the byte at offset is on the page on screen.
bool on_page(const HexWidget *view, qint64 offset);

#endif
