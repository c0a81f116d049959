#ifndef BYTEORDER_H
#define BYTEORDER_H

#include <QtGlobal>

// The whole number that `size` bytes hold (at most 8), read with the first byte as the
// lowest (little-endian) or as the highest (big-endian).
inline quint64 little_endian(const char *bytes, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

inline quint64 big_endian(const char *bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

#endif // BYTEORDER_H
