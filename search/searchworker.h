#ifndef SEARCHWORKER_H
#define SEARCHWORKER_H

#include "searchpattern.h"

#include <QMetaType>

#include <atomic>
#include <memory>
#include <vector>

class ByteSource;

// One search of one file, run on a thread of its own: it reads only through its own
// ByteSource, in blocks of a mebibyte that overlap by the pattern's length minus one, and
// stops within about 64 KiB of searching once cancelled.
class SearchWorker
{
public:
    using Offset = qint64;
    enum class Direction { forward, backward };
    enum class Outcome { found, not_found, cancelled, file_changed, read_error };
    struct Result
    {
        Outcome outcome = Outcome::not_found;
        Offset offset = -1;
        // The hit lies on the far side of the file's end (forward) or start (backward).
        bool wrapped = false;
    };

    static constexpr qint64 block_size = qint64(1) << 20;
    // How many places are searched between two looks for a stop.
    static constexpr qint64 window_places = qint64(64) << 10;

    // The file is searched at the size it has now. A forward search finds hits starting at from or
    // after it, then wraps to the start; a backward one finds hits starting at from or before it,
    // then wraps to the end.
    SearchWorker(std::unique_ptr<ByteSource> source, const SearchPattern &pattern, Offset from,
                 Direction direction);
    ~SearchWorker();

    Result run();
    void cancel() { stop = true; }

    // How many of the total places where a hit may start have been decided.
    qint64 done() const { return decided; }
    qint64 total() const { return places; }
    // The bytes read from the file so far; holes skipped are not read.
    qint64 bytes_read() const { return read_count; }

private:
    struct Extent
    {
        Offset begin = -1;
        Offset end = -1;
    };

    // The first (forward) or last hit starting in [begin, end), or -1; failure says why not.
    Offset scan(Offset begin, Offset end);
    Offset scan_blocks(Offset begin, Offset end);
    Offset scan_data_forward(Offset begin, Offset end);
    Offset scan_data_backward(Offset begin, Offset end);
    Offset scan_zeros_forward(Offset begin, Offset end);
    std::vector<Extent> stored_extents(Offset bottom, Offset top, std::vector<Offset> *starts);
    Offset next_long_hole(Offset offset);
    // Reads the bytes of hits starting in [begin, end) into the buffer.
    bool read_block(Offset begin, Offset end);
    Offset first_hit(qint64 places_in_block);
    Offset last_hit(qint64 places_in_block);
    Offset last_in_window(const char *data, qint64 places);
    static void reverse_copy(const char *from, qint64 count, char *to);
    bool stopped();

    std::unique_ptr<ByteSource> source;
    SearchPattern pattern;
    QByteArray needle;
    QByteArray reversed_needle;
    qint64 length = 0;
    Offset from;
    Direction direction;
    const Offset size;
    std::vector<char> buffer;
    std::vector<char> reversed;
    Outcome failure = Outcome::not_found;
    std::atomic_bool stop{false};
    std::atomic<qint64> decided{0};
    std::atomic<qint64> places{0};
    std::atomic<qint64> read_count{0};
};

Q_DECLARE_METATYPE(SearchWorker::Result)

#endif
