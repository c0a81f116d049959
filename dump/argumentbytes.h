#ifndef ARGUMENTBYTES_H
#define ARGUMENTBYTES_H

#include <QByteArray>
#include <QString>

// Command-line arguments are bytes, and a file name need not be valid UTF-8. Decoding keeps
// each byte of an invalid sequence as the lone surrogate U+DC80 + byte, which valid UTF-8
// never yields, so the exact bytes come back for opening the file.
QString argument_text(const QByteArray &bytes);
QByteArray argument_bytes(const QString &text);

// The text with each kept byte and each control character written as \xNN, so that a
// message naming a file stays one readable line.
QString one_line(const QString &text);

#endif
