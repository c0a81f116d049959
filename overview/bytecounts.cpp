#include "bytecounts.h"

#include <cmath>

namespace {
// Three of four bytes printable make a stretch text: text with some bytes of UTF-8 or markup
// still passes, while random bytes (37 % printable) and machine code do not.
const double text_threshold = 0.75;
} // namespace

void ByteCounts::add(const char *data, qint64 length)
{
    // Whole numbers in the loop: adding to a double waits for the previous addition.
    std::array<quint64, 256> whole{};
    const auto *bytes = reinterpret_cast<const quint8 *>(data);
    for (qint64 i = 0; i < length; ++i)
        ++whole[bytes[i]];
    for (int value = 0; value < 256; ++value)
        counts[value] += double(whole[value]);
}

void ByteCounts::add(const ByteCounts &other, double weight)
{
    for (int value = 0; value < 256; ++value)
        counts[value] += weight * other.counts[value];
}

double ByteCounts::total() const
{
    double sum = 0;
    for (double count : counts)
        sum += count;
    return sum;
}

double ByteCounts::entropy() const
{
    const double sum = total();
    double bits = 0;
    for (double count : counts) {
        if (count > 0)
            bits -= count / sum * std::log2(count / sum);
    }
    // Rounding leaves -0 or a hair above 8 otherwise.
    return qBound(0.0, bits, 8.0);
}

double ByteCounts::zero_share() const
{
    const double sum = total();
    return sum > 0 ? counts[0] / sum : 0;
}

double ByteCounts::text_share() const
{
    const double sum = total();
    double printable = 0;
    for (int value = 0; value < 256; ++value) {
        if (is_text(quint8(value)))
            printable += counts[value];
    }
    return sum > 0 ? printable / sum : 0;
}

ByteCounts::Kind ByteCounts::kind() const
{
    if (total() > 0 && zero_share() == 1)
        return zero;
    return text_share() >= text_threshold ? text : other;
}

bool ByteCounts::is_text(quint8 byte)
{
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\n' || byte == '\r';
}
