#ifndef VIEWFIXTURE_H
#define VIEWFIXTURE_H

#include "hexwidget.h"
#include "txtdisplaywidget.h"

#include <QScrollBar>
#include <QWidget>

// A hex view with its text column and scroll bar, wired as the main window wires them, and
// laid out to a whole number of columns and rows.
class View
{
public:
    View() : hex(&window), text(&window), bar(&window)
    {
        hex.set_text_display(&text);
        bar.setRange(0, 0);
        bar.setTracking(true);
        hex.set_scroll_bar(&bar);
        window.resize(1000, 800);
        window.show();
    }

    int char_width() const { return QFontMetrics(hex.font()).horizontalAdvance("0"); }

    // The hex view gets exactly columns x rows cells; the text column text_chars characters.
    void size_to(int columns, int rows, int text_chars = 0)
    {
        const QFontMetrics metrics(hex.font());
        const int column = char_width() * (2 * hex.bytes_per_column + 1);
        const int height = metrics.height() * rows + metrics.height() / 2;
        hex.setGeometry(0, 0, column * columns + column / 2, height);
        const QFontMetrics text_metrics(text.font());
        const int text_width = text_metrics.horizontalAdvance("0") * text_chars;
        text.setGeometry(hex.width(), 0, text_width + text_metrics.horizontalAdvance("0") / 2,
                         height);
    }

    QWidget window;
    HexWidget hex;
    TxtDisplayWidget text;
    QScrollBar bar;
};

#endif
