#include "overviewscan.h"

#include "bytesource.h"

#include <cstring>

namespace {
const qint64 chunk = 1 << 20;
// Past this many stored stretches in one block, the rest of it is taken as stored bytes:
// asking for each stretch of a badly fragmented file would cost more than sampling it.
const int extent_limit = 256;
} // namespace

OverviewScan::OverviewScan(std::unique_ptr<ByteSource> source, QObject *parent)
    : QObject(parent), source(std::move(source)), blocks(this->source->size())
{
    qRegisterMetaType<BlockFigures>();
    qRegisterMetaType<ByteCounts>();
}

OverviewScan::~OverviewScan() = default;

void OverviewScan::run()
{
    buffer.resize(int(chunk));
    if (blocks.block_size <= whole_limit)
        scan_whole_blocks();
    else
        scan_large_blocks();
    if (!stopped)
        emit finished(file_counts, bytes_read);
}

QVector<OverviewScan::Extent> OverviewScan::data_extents(Offset first, Offset end) const
{
    QVector<Extent> extents;
    Offset position = first;
    while (position < end) {
        if (extents.size() == extent_limit) {
            extents.append({position, end});
            break;
        }
        const Offset data = source->next_data(position);
        if (data >= end)
            break;
        const Offset hole = qMin(source->next_hole(data), end);
        // A file system that answers nothing sensible gets the rest read as it is.
        if (hole <= data) {
            extents.append({data, end});
            break;
        }
        extents.append({data, hole});
        position = hole;
    }
    return extents;
}

qint64 OverviewScan::read(Offset offset, char *data, qint64 length)
{
    const qint64 got = qMax<qint64>(source->read(offset, data, length), 0);
    bytes_read += got;
    return got;
}

// Blocks of up to 64 KiB come a megabyte at a time.
void OverviewScan::scan_whole_blocks()
{
    const int per_chunk = int(chunk / blocks.block_size);
    for (int group = 0; group < blocks.count && !stopped; group += per_chunk) {
        const int last = qMin(group + per_chunk, blocks.count) - 1;
        const Offset first = blocks.first(group);
        const Offset end = blocks.first(last) + blocks.length(last);
        // Holes, and bytes that a file which shrank meanwhile no longer holds, are zeros.
        char *base = buffer.data();
        Offset filled = first;
        for (const Extent &extent : data_extents(first, end)) {
            std::memset(base + (filled - first), 0, size_t(extent.first - filled));
            filled = extent.first +
                     read(extent.first, base + (extent.first - first), extent.end - extent.first);
        }
        std::memset(base + (filled - first), 0, size_t(end - filled));
        for (int index = group; index <= last; ++index) {
            ByteCounts counts;
            counts.add(buffer.constData() + (blocks.first(index) - first), blocks.length(index));
            report(index, counts, false);
        }
    }
}

void OverviewScan::scan_large_blocks()
{
    for (int index = 0; index < blocks.count && !stopped; ++index) {
        const Offset first = blocks.first(index);
        const QVector<Extent> extents = data_extents(first, first + blocks.length(index));
        Offset data_length = 0;
        for (const Extent &extent : extents)
            data_length += extent.end - extent.first;
        ByteCounts counts;
        counts.add_zeros(double(blocks.length(index) - data_length));
        const bool sampled = data_length > whole_limit;
        if (sampled)
            count_samples(extents, data_length, &counts);
        else
            count_data(extents, data_length, &counts);
        report(index, counts, sampled);
    }
}

void OverviewScan::count_data(const QVector<Extent> &extents, Offset data_length,
                              ByteCounts *counts)
{
    char *next = buffer.data();
    for (const Extent &extent : extents)
        next += read(extent.first, next, extent.end - extent.first);
    // Bytes the file no longer holds, when it shrank meanwhile, count as the zeros that a
    // file grown again would hold there.
    counts->add_zeros(double(data_length - (next - buffer.data())));
    counts->add(buffer.constData(), next - buffer.data());
}

// The samples start at evenly spaced places among the stored bytes, the first at the first
// and the last ending at the last; one that would cross into the next stretch stops short.
void OverviewScan::count_samples(const QVector<Extent> &extents, Offset data_length,
                                 ByteCounts *counts)
{
    const Offset spacing = (data_length - sample_length) / (sample_count - 1);
    ByteCounts samples;
    qint64 sampled = 0;
    int extent = 0;
    Offset extent_start = 0; // where extents[extent] starts among the stored bytes
    for (int i = 0; i < sample_count; ++i) {
        const Offset place = spacing * i;
        while (place >= extent_start + (extents[extent].end - extents[extent].first)) {
            extent_start += extents[extent].end - extents[extent].first;
            ++extent;
        }
        const Offset offset = extents[extent].first + (place - extent_start);
        const qint64 got =
            read(offset, buffer.data(), qMin(sample_length, extents[extent].end - offset));
        samples.add(buffer.constData(), got);
        sampled += got;
    }
    if (sampled > 0)
        counts->add(samples, double(data_length) / double(sampled));
    else
        counts->add_zeros(double(data_length));
}

void OverviewScan::report(int index, const ByteCounts &counts, bool sampled)
{
    file_counts.add(counts, 1);
    BlockFigures figures;
    figures.index = index;
    figures.first = blocks.first(index);
    figures.last = figures.first + blocks.length(index) - 1;
    figures.entropy = counts.entropy();
    figures.kind = counts.kind();
    figures.sampled = sampled;
    emit block_done(figures);
}
