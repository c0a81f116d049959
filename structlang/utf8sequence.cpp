#include "utf8sequence.h"

int utf8_sequence(const uchar *at, const uchar *end, uint *code)
{
    const uchar lead = *at;
    int length = 0;
    uint minimum = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xc0 && lead < 0xe0) {
        length = 2;
        minimum = 0x80;
        *code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3;
        minimum = 0x800;
        *code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead < 0xf5) {
        length = 4;
        minimum = 0x10000;
        *code = lead & 0x07;
    } else {
        return 0;
    }
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xc0) != 0x80)
            return 0;
        *code = *code << 6 | (at[i] & 0x3f);
    }
    if (*code < minimum || *code > 0x10ffff || (*code >= 0xd800 && *code < 0xe000))
        return 0;
    return length;
}
