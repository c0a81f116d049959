#include "trtable.h"

static QChar hex_digit(int d)
{
    return QChar(d < 10 ? '0' + d : 'A' + (d - 10));
}

TrTable::TrTable(QObject *parent) : QObject(parent)
{
    for (int b = 0; b < 256; ++b) {
        hex[b] = QString(hex_digit(b / 16)) + hex_digit(b % 16);
        printable[b] = unsigned(b - 33) < 94 ? char(b) : '.';
    }
}
