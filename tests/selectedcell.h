#ifndef SELECTEDCELL_H
#define SELECTEDCELL_H

#include <QImage>
#include <QRect>

// The selection's colour on a screenshot of the program.
inline bool is_link_colour(QRgb pixel)
{
    return qBlue(pixel) > 160 && qRed(pixel) < 96 && qGreen(pixel) < 96;
}

// The first run of selection colour from the top left of the shot: the hex view's first
// selected cell, since the hex view stands left of the text column.
inline QRect selected_cell(const QImage &shot)
{
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!is_link_colour(shot.pixel(x, y)))
                continue;
            int width = 0;
            while (x + width < shot.width() && is_link_colour(shot.pixel(x + width, y)))
                ++width;
            int height = 0;
            while (y + height < shot.height() && is_link_colour(shot.pixel(x, y + height)))
                ++height;
            return QRect(x, y, width, height);
        }
    }
    return QRect();
}

#endif
