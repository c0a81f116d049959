#include "viewfont.h"

#include <QSettings>

QFont stored_view_font()
{
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setPointSize(QSettings().value("hexview/fontsize", 12).toInt());
    return font;
}
