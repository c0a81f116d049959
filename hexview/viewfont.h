#ifndef VIEWFONT_H
#define VIEWFONT_H

#include <QFont>

// The font of the hex view and the text column: a fixed-pitch face at the stored point size.
QFont stored_view_font();

#endif
