#ifndef OFFSETARGUMENT_H
#define OFFSETARGUMENT_H

#include <QString>

// How the command-line tools take the offset at which a structure applies: decimal digits,
// or 0x or 0X and hexadecimal digits; no sign, no spaces, below 2^64. False for any other
// text.
bool parse_offset_argument(const QString &text, quint64 *offset);

#endif
