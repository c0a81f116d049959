#ifndef FLOORPAINTER_H
#define FLOORPAINTER_H

#include <QObject>

class HexWidget;
class TxtDisplayWidget;

// The floor the views' paint is measured against: it takes over the paint of the hex view
// and the text column it watches and draws each row's text with one call, on no background.
class FloorPainter : public QObject
{
public:
    explicit FloorPainter(HexWidget *hex);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint_hex();
    void paint_text();

    HexWidget *hex;
    TxtDisplayWidget *text;
};

#endif
