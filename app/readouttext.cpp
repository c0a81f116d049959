#include "readouttext.h"

#include "byteorder.h"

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
    return QString("LE %1, BE %2")
        .arg(little_endian(bytes.constData(), count))
        .arg(big_endian(bytes.constData(), count));
}
