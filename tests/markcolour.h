#ifndef MARKCOLOUR_H
#define MARKCOLOUR_H

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

enum Mark { Plain, Selected, Highlighted, Other };

// What colour a cell was painted in, read just inside its top-left corner (x, y).
inline Mark mark_at(QWidget &widget, const QImage &image, int x, int y)
{
    const QPalette palette = QApplication::palette(&widget);
    const QColor colour = image.pixelColor(x + 1, y + 1);
    if (colour == palette.link().color())
        return Selected;
    if (colour == palette.highlight().color())
        return Highlighted;
    if (colour == palette.base().color())
        return Plain;
    return Other;
}

#endif
