#include "valuetext.h"

#include "byteorder.h"
#include "numericstatement.h"
#include "recordlayout.h"
#include "utf8sequence.h"

namespace {

const QString ellipsis = QStringLiteral(" \u2026");

// The pairs of the first `shown` bytes of `bytes`, and an ellipsis when `size` is more.
QString hex_pairs(const QByteArray &bytes, quint64 size, int shown)
{
    static const char digits[] = "0123456789ABCDEF";
    const int count =
        int(qMin<quint64>(qMin<quint64>(size, quint64(shown)), quint64(bytes.size())));
    QString text;
    text.reserve(3 * count + 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(digits[uchar(bytes.at(i)) >> 4]);
        text += QLatin1Char(digits[uchar(bytes.at(i)) & 0xf]);
    }
    if (size > quint64(count))
        text += ellipsis;
    return text;
}

QString number_text(const QByteArray &bytes, bool is_unsigned, Endian endian, NumberBase base)
{
    const int size = bytes.size();
    const quint64 value = endian == Endian::Little ? little_endian(bytes.constData(), size)
                                                   : big_endian(bytes.constData(), size);
    if (base == NumberBase::Hex)
        return QLatin1String("0x") +
               QString::number(value, 16).toUpper().rightJustified(2 * size, QLatin1Char('0'));
    if (is_unsigned)
        return QString::number(value);
    // Two's complement of `size` bytes: shift the sign bit to the top and back.
    const int unused = 64 - 8 * size;
    return QString::number(qint64(value << unused) >> unused);
}

// Characters that would show nothing, or break the line a value stands on.
bool shows_itself(uint code)
{
    const QChar::Category category = QChar::category(code);
    return QChar::isPrint(code) && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}

void append_escaped_byte(QString *text, uchar byte)
{
    static const char digits[] = "0123456789ABCDEF";
    *text += QLatin1String("\\x");
    *text += QLatin1Char(digits[byte >> 4]);
    *text += QLatin1Char(digits[byte & 0xf]);
}

void append_ascii(QString *text, uchar byte)
{
    switch (byte) {
    case '\0':
        *text += QLatin1String("\\0");
        break;
    case '\t':
        *text += QLatin1String("\\t");
        break;
    case '\n':
        *text += QLatin1String("\\n");
        break;
    case '\r':
        *text += QLatin1String("\\r");
        break;
    case '\\':
        *text += QLatin1String("\\\\");
        break;
    case '"':
        *text += QLatin1String("\\\"");
        break;
    default:
        if (byte >= 0x20 && byte < 0x7f)
            *text += QLatin1Char(char(byte));
        else
            append_escaped_byte(text, byte);
    }
}

QString quoted_text(const QByteArray &bytes)
{
    constexpr int shown = 256;
    const auto *start = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = start + bytes.size();
    QString text(QLatin1Char('"'));
    const uchar *at = start;
    while (at < end && at - start < shown) {
        uint code = 0;
        const int length = *at < 0x80 ? 0 : utf8_sequence(at, end, &code);
        if (length > 0 && shows_itself(code)) {
            text += QString::fromUcs4(&code, 1);
            at += length;
        } else if (length > 0) {
            for (int i = 0; i < length; ++i)
                append_escaped_byte(&text, *at++);
        } else {
            append_ascii(&text, *at++);
        }
    }
    text += QLatin1Char('"');
    if (at < end)
        text += ellipsis;
    return text;
}

} // namespace

QString value_text(const LayoutField &field, const QByteArray &bytes, Endian endian,
                   NumberBase base)
{
    if (field.is_struct || field.size == 0)
        return QString();
    if (quint64(bytes.size()) < field.size)
        return QStringLiteral("(past the end)");
    const QByteArray own = bytes.left(int(field.size));
    auto *numeric = dynamic_cast<const NumericStatement *>(field.statement);
    if (numeric && field.size <= 8)
        return number_text(own, numeric->is_unsigned, endian, base);
    if (numeric)
        return hex_pairs(own, field.size, 64);
    return quoted_text(own);
}

QString hex_bytes(const QByteArray &bytes, quint64 size)
{
    return hex_pairs(bytes, size, 16);
}
