#ifndef READOUTTEXT_H
#define READOUTTEXT_H

#include <QByteArray>
#include <QString>

// How the window writes offsets and values, so that every readout and message agrees.

// An offset in upper-case hexadecimal with 0x, such as 0x2A3B5C7.
QString hex_offset(quint64 offset);
// An offset in hexadecimal and in decimal, such as 0x2A3B5C7 (44283335).
QString hex_and_decimal(quint64 offset);
// The unsigned values of 1, 2, 4 or 8 bytes in both byte orders, such as "LE 1, BE 256";
// empty for any other count.
QString byte_values(const QByteArray &bytes);

#endif
