#ifndef OFFSETREADOUT_H
#define OFFSETREADOUT_H

#include "readoutlabel.h"

#include <QPoint>

class HexWidget;
class TxtDisplayWidget;

// The offset of the byte under the mouse pointer in the hex view or the text column, in
// hexadecimal and decimal; empty while the pointer is elsewhere or over a blank cell. The
// views report the pointer through hover events, so their mouse tracking stays off and
// their selection works as before.
class OffsetReadout : public ReadoutLabel
{
    Q_OBJECT

public:
    OffsetReadout(HexWidget *hex_widget, TxtDisplayWidget *txt_display, QWidget *parent);

public slots:
    // Shows the offset under the pointer; also after a scroll under a pointer at rest.
    void show_offset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 offset_under_pointer() const;

    HexWidget *hex_widget;
    TxtDisplayWidget *txt_display;
    // The view under the pointer, or null, and the pointer's place in it.
    QObject *hovered = nullptr;
    QPoint pointer;
};

#endif
