#include "blocklayout.h"

BlockLayout::BlockLayout(Offset file_size) : file_size(qMax<Offset>(file_size, 0))
{
    const Offset needed = this->file_size / max_blocks + (this->file_size % max_blocks != 0);
    while (block_size < needed)
        block_size *= 2;
    count = int(this->file_size / block_size + (this->file_size % block_size != 0));
}

int BlockLayout::block_of(Offset offset) const
{
    return int(qBound<Offset>(0, offset / block_size, qMax(count - 1, 0)));
}
