#ifndef UTF8SEQUENCE_H
#define UTF8SEQUENCE_H

#include <QtGlobal>

// The length of the valid UTF-8 sequence at `at`, which ends before `end`, with its code
// point in *code; 0 when none starts there. Overlong forms, surrogates and code points above
// U+10FFFF are not valid, so that a byte shown as a character is one a reader decodes so.
int utf8_sequence(const uchar *at, const uchar *end, uint *code);

#endif // UTF8SEQUENCE_H
