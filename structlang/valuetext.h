#ifndef VALUETEXT_H
#define VALUETEXT_H

#include <QByteArray>
#include <QString>

struct LayoutField;

enum class Endian { Little, Big };
enum class NumberBase { Decimal, Hex };

// The value of a field as a person reads it, the same in the Structure Table and in
// kestrix-dump --csv. `bytes` are the field's bytes that the file holds, from its start:
// fewer than field.size when it runs past the end of the file, which gives "(past the end)".
// - int(N) and uint(N) of 1 to 8 bytes: the number in the byte order `endian`, int as two's
//   complement of N bytes with an ASCII minus sign; in `base`, hex as 0x and 2N upper-case
//   digits (int(2) of FF FF: -1, or 0xFFFF).
// - more bytes: hex pairs, cut with " …" after 64 bytes.
// - string and array: all the bytes in double quotes, \0 \t \n \r \\ \" for those bytes,
//   valid UTF-8 sequences as their characters, \xNN for each other byte outside printable
//   ASCII (and for the bytes of characters that show nothing: controls, format characters,
//   line and paragraph separators, unassigned code points); a sequence that starts within
//   the first 256 bytes is shown whole, and a " …" after the closing quote tells that bytes
//   were left out.
// - a structure, or a field of size 0: empty.
QString value_text(const LayoutField &field, const QByteArray &bytes, Endian endian,
                   NumberBase base);

// Hex pairs of the first 16 bytes of a field of `size` bytes, of which `bytes` holds the
// first ones (or all), and " …" when the field has more than 16.
QString hex_bytes(const QByteArray &bytes, quint64 size);

#endif // VALUETEXT_H
