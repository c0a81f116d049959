#ifndef BYTECOUNTS_H
#define BYTECOUNTS_H

#include <QMetaType>
#include <QtGlobal>
#include <array>

// How often each byte value occurs in a stretch of a file. Counts are real numbers, since a
// stretch known only from samples is counted as the samples scaled up to its size.
class ByteCounts
{
public:
    enum Kind { zero, text, other };

    void add(const char *data, qint64 length);
    void add_zeros(double count) { counts[0] += count; }
    void add(const ByteCounts &other, double weight);

    double total() const;
    // Shannon entropy in bits per byte, 0 to 8.
    double entropy() const;
    double zero_share() const;
    double text_share() const;
    // zero: nothing but zero bytes; text: mostly printable ASCII; other: the rest.
    Kind kind() const;

    // Printable ASCII, with the tab and the line ends that text holds.
    static bool is_text(quint8 byte);

private:
    std::array<double, 256> counts{};
};

Q_DECLARE_METATYPE(ByteCounts)

#endif
