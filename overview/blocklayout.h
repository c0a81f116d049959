#ifndef BLOCKLAYOUT_H
#define BLOCKLAYOUT_H

#include <QtGlobal>

using Offset = qint64;

// How the overview cuts a file into blocks: at most 1,024 of them, of one size, a power of
// two of at least 256 bytes (so a block can reach 8 bits per byte), the last one shorter
// when the file ends inside it.
class BlockLayout
{
public:
    static constexpr int max_blocks = 1024;

    explicit BlockLayout(Offset file_size = 0);

    Offset first(int index) const { return Offset(index) * block_size; }
    Offset length(int index) const { return qMin(block_size, file_size - first(index)); }
    // The block that holds offset, kept inside 0 .. count - 1.
    int block_of(Offset offset) const;

    Offset file_size;
    Offset block_size = 256;
    int count = 0;
};

#endif
