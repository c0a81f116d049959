#include "searchworker.h"

#include "bytesource.h"

#include <cstring>

SearchWorker::SearchWorker(std::unique_ptr<ByteSource> source, const SearchPattern &pattern,
                           Offset from, Direction direction)
    : source(std::move(source)), pattern(pattern), from(from), direction(direction),
      size(this->source->size())
{
}

SearchWorker::~SearchWorker() = default;

SearchWorker::Result SearchWorker::run()
{
    Result result;
    needle = pattern.bytes;
    if (pattern.folds())
        fold_case(needle.data(), needle.size());
    length = needle.size();
    const Offset last = size - length;
    if (length == 0 || last < 0)
        return result;
    places = last + 1;
    buffer.resize(size_t(block_size + length - 1));

    Offset hit = -1;
    if (direction == Direction::forward) {
        const Offset start = qBound(Offset(0), from, last + 1);
        hit = scan(start, last + 1);
        if (hit < 0 && failure == Outcome::not_found) {
            hit = scan(0, start);
            result.wrapped = true;
        }
    } else {
        const Offset start = qBound(Offset(-1), from, last);
        hit = scan(0, start + 1);
        if (hit < 0 && failure == Outcome::not_found) {
            hit = scan(start + 1, last + 1);
            result.wrapped = true;
        }
    }
    result.outcome = hit >= 0 ? Outcome::found : failure;
    result.offset = hit;
    result.wrapped = result.wrapped && hit >= 0;
    return result;
}

SearchWorker::Offset SearchWorker::scan(Offset begin, Offset end)
{
    if (begin >= end)
        return -1;
    // A pattern with a nonzero byte cannot lie wholly in a hole, whose bytes all read as
    // zero, so only the places near stored data are read.
    if (!pattern.all_zero())
        return direction == Direction::forward ? scan_data_forward(begin, end)
                                               : scan_data_backward(begin, end);
    return direction == Direction::forward ? scan_zeros_forward(begin, end)
                                           : scan_blocks(begin, end);
}

SearchWorker::Offset SearchWorker::scan_blocks(Offset begin, Offset end)
{
    if (direction == Direction::forward) {
        for (Offset first = begin; first < end; first += block_size) {
            const Offset count = qMin(end - first, block_size);
            if (!read_block(first, first + count))
                return -1;
            const Offset hit = first_hit(count);
            decided += count;
            if (hit >= 0)
                return first + hit;
        }
        return -1;
    }
    for (Offset next = end; next > begin; next -= block_size) {
        const Offset first = qMax(begin, next - block_size);
        if (!read_block(first, next))
            return -1;
        const Offset hit = last_hit(next - first);
        decided += next - first;
        if (hit >= 0)
            return first + hit;
    }
    return -1;
}

// Each stored extent [data, hole) can hold a byte of hits starting in
// [data - length + 1, hole); the places between those ranges are skipped unread.
SearchWorker::Offset SearchWorker::scan_data_forward(Offset begin, Offset end)
{
    Offset next = begin;
    while (next < end) {
        if (stopped())
            return -1;
        const Offset data = source->next_data(next);
        if (data >= size)
            break;
        Offset hole = source->next_hole(data);
        if (hole <= data)
            hole = size;
        const Offset first = qMin(end, qMax(next, data - length + 1));
        const Offset stop_at = qMin(hole, end);
        decided += first - next;
        if (first < stop_at) {
            const Offset hit = scan_blocks(first, stop_at);
            if (hit >= 0 || failure != Outcome::not_found)
                return hit;
        }
        next = qMax(stop_at, first);
    }
    decided += qMax(Offset(0), end - next);
    return -1;
}

SearchWorker::Offset SearchWorker::scan_data_backward(Offset begin, Offset end)
{
    Offset next = end;
    while (next > begin) {
        const Extent extent = previous_extent(begin, next + length - 1);
        if (extent.begin < 0)
            break;
        const Offset first = qMax(begin, extent.begin - length + 1);
        const Offset stop_at = qMin(next, extent.end);
        decided += next - stop_at;
        if (first < stop_at) {
            const Offset hit = scan_blocks(first, stop_at);
            if (hit >= 0 || failure != Outcome::not_found)
                return hit;
        }
        next = first;
    }
    decided += qMax(Offset(0), next - begin);
    return -1;
}

// A hole at least as long as the pattern holds it, so the first one is a hit without a read;
// only the stored bytes before it (and short holes) are read.
SearchWorker::Offset SearchWorker::scan_zeros_forward(Offset begin, Offset end)
{
    Offset next = begin;
    while (next < end) {
        if (stopped())
            return -1;
        if (qMin(source->next_data(next), size) - next >= length)
            return next;
        Offset hole = qMin(next_long_hole(next), end);
        if (hole <= next)
            hole = end;
        const Offset hit = scan_blocks(next, hole);
        if (hit >= 0 || failure != Outcome::not_found)
            return hit;
        next = hole;
    }
    return -1;
}

// The last stored extent that starts in [floor, limit), cut at limit. Holes can only be
// looked up forward, so the look-up steps back from limit in doubling strides until a stride
// holds data, then walks that stride's extents to its last one.
SearchWorker::Extent SearchWorker::previous_extent(Offset floor, Offset limit)
{
    Offset top = limit;
    qint64 stride = block_size;
    while (top > floor) {
        if (stopped())
            return Extent();
        const Offset bottom = qMax(floor, top - stride);
        Offset data = source->next_data(bottom);
        if (data < top) {
            Offset hole = source->next_hole(data);
            while (hole > data && hole < top) {
                const Offset later = source->next_data(hole);
                if (later >= top || stopped())
                    break;
                data = later;
                hole = source->next_hole(later);
            }
            return {data, hole > data ? qMin(hole, top) : top};
        }
        top = bottom;
        stride = qMin(stride * 2, qint64(1) << 40);
    }
    return Extent();
}

// The first hole at or after offset that can hold the whole pattern, or the size.
SearchWorker::Offset SearchWorker::next_long_hole(Offset offset)
{
    Offset hole = source->next_hole(offset);
    while (hole < size && !stopped()) {
        const Offset data = qMin(source->next_data(hole), size);
        if (data - hole >= length)
            return hole;
        const Offset later = source->next_hole(data);
        if (later <= hole)
            break;
        hole = later;
    }
    return size;
}

bool SearchWorker::read_block(Offset begin, Offset end)
{
    if (stopped())
        return false;
    const qint64 wanted = end - begin + length - 1;
    const qint64 got = source->read(begin, buffer.data(), wanted);
    if (got < 0) {
        failure = Outcome::read_error;
        return false;
    }
    read_count += got;
    // The places were counted for the size at the start; a file that grew or shrank since
    // could hold hits that were never looked at.
    if (got != wanted || source->size() != size) {
        failure = Outcome::file_changed;
        return false;
    }
    if (pattern.folds())
        fold_case(buffer.data(), got);
    return true;
}

SearchWorker::Offset SearchWorker::first_hit(qint64 places_in_block) const
{
    const void *hit = memmem(buffer.data(), size_t(places_in_block + length - 1),
                             needle.constData(), size_t(length));
    return hit ? static_cast<const char *>(hit) - buffer.data() : -1;
}

SearchWorker::Offset SearchWorker::last_hit(qint64 places_in_block) const
{
    const char *data = buffer.data();
    const char *end = data + places_in_block + length - 1;
    Offset last = -1;
    for (const char *at = data;; ++at) {
        at = static_cast<const char *>(
            memmem(at, size_t(end - at), needle.constData(), size_t(length)));
        if (!at)
            return last;
        last = at - data;
    }
}

bool SearchWorker::stopped()
{
    if (stop)
        failure = Outcome::cancelled;
    return stop;
}
