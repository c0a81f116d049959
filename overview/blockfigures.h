#ifndef BLOCKFIGURES_H
#define BLOCKFIGURES_H

#include "bytecounts.h"

#include <QMetaType>

// What the overview tells of one block of the file.
struct BlockFigures
{
    int index = -1;
    qint64 first = 0;
    qint64 last = 0;
    double entropy = 0;
    ByteCounts::Kind kind = ByteCounts::zero;
    // Estimated from samples of the bytes the file stores, not read whole.
    bool sampled = false;
};

Q_DECLARE_METATYPE(BlockFigures)

#endif
