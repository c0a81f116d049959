#include "pagejump.h"

#include "hexwidget.h"

void scroll_to_row_of(HexWidget *view, qint64 offset)
{
    const qint64 row_bytes = view->bytes_per_row();
    view->scroll_to(row_bytes > 0 ? offset - offset % row_bytes : offset);
}

bool on_page(const HexWidget *view, qint64 offset)
{
    return offset >= view->view_start && offset - view->view_start < view->visible_bytes.size();
}
