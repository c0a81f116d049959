#include "readouttext.h"

QString hex_offset(quint64 offset)
{
    return "0x" + QString::number(offset, 16).toUpper();
}

QString hex_and_decimal(quint64 offset)
{
    return QString("%1 (%2)").arg(hex_offset(offset)).arg(offset);
}

QString byte_values(const QByteArray &bytes)
{
    const int count = bytes.size();
    if (count != 1 && count != 2 && count != 4 && count != 8)
        return QString();
    quint64 little = 0;
    quint64 big = 0;
    for (int i = 0; i < count; ++i) {
        little |= quint64(quint8(bytes.at(i))) << (8 * i);
        big = big << 8 | quint8(bytes.at(i));
    }
    return QString("LE %1, BE %2").arg(little).arg(big);
}
