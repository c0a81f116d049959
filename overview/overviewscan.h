#ifndef OVERVIEWSCAN_H
#define OVERVIEWSCAN_H

#include "blockfigures.h"
#include "blocklayout.h"
#include "bytecounts.h"

#include <QObject>
#include <QVector>
#include <atomic>
#include <memory>

class ByteSource;

// Counts the bytes of each block of a file and reports the block's figures as soon as it is
// done. A block of up to 64 KiB of stored bytes is read whole; from a larger one, 16 samples
// of 4 KiB spread evenly over its stored bytes, so that no file costs more than 64 MiB of
// reading. Holes are counted as zeros without being read. run() may run on any thread; it
// reads only through the source it was given.
class OverviewScan : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 whole_limit = 64 * 1024;
    static constexpr int sample_count = 16;
    static constexpr qint64 sample_length = 4096;

    explicit OverviewScan(std::unique_ptr<ByteSource> source, QObject *parent = nullptr);
    ~OverviewScan() override;

    void run();
    // Makes run() return at its next block; safe from any thread.
    void cancel() { stopped = true; }
    const BlockLayout &layout() const { return blocks; }

signals:
    void block_done(const BlockFigures &figures);
    // The whole file's counts and how many bytes were read for them; not sent when cancelled.
    void finished(const ByteCounts &file_counts, qint64 bytes_read);

private:
    // A stretch of stored bytes: its first offset and the offset after it.
    struct Extent
    {
        Offset first;
        Offset end;
    };

    QVector<Extent> data_extents(Offset first, Offset end) const;
    void scan_whole_blocks();
    void scan_large_blocks();
    void count_data(const QVector<Extent> &extents, Offset data_length, ByteCounts *counts);
    void count_samples(const QVector<Extent> &extents, Offset data_length, ByteCounts *counts);
    qint64 read(Offset offset, char *data, qint64 length);
    void report(int index, const ByteCounts &counts, bool sampled);

    std::unique_ptr<ByteSource> source;
    BlockLayout blocks;
    std::atomic_bool stopped{false};
    QByteArray buffer;
    ByteCounts file_counts;
    qint64 bytes_read = 0;
};

#endif
