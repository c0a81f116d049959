#include "jsonwriter.h"

#include "byteorder.h"
#include "numericstatement.h"
#include "stringstatement.h"
#include "struct.h"

#include <QIODevice>
#include <algorithm>

namespace {

// Bytes of a field handled at a time, and the size at which the buffer is written out.
constexpr quint64 piece = 64 * 1024;

bool is_continuation(char byte)
{
    return (uchar(byte) & 0xc0) == 0x80;
}

// The first position from `target` (at least 3) on where `bytes` may be cut so that its two
// sides, decoded from UTF-8 apart, give the text of the whole: before a byte that is no
// continuation byte, or after three continuation bytes, which no valid sequence can extend.
// One of any four positions in a row qualifies.
quint64 cut_at(const char *bytes, quint64 target, quint64 length)
{
    quint64 at = target;
    while (at < length && is_continuation(bytes[at]) &&
           !(is_continuation(bytes[at - 1]) && is_continuation(bytes[at - 2]) &&
             is_continuation(bytes[at - 3])))
        ++at;
    return std::min(at, length);
}

bool starts_with_byte_order_mark(const char *bytes, quint64 length)
{
    return length >= 3 && std::equal(bytes, bytes + 3, "\xef\xbb\xbf");
}

// `value` holds a whole number of `size` bytes, whose top bit is the sign.
qint64 sign_extended(quint64 value, quint64 size)
{
    const int unused = 64 - 8 * int(size);
    return qint64(value << unused) >> unused;
}

} // namespace

JsonWriter::JsonWriter(QIODevice *device) : device(device)
{
    // Reserved, so that emptying the buffer keeps its memory for the next piece: a
    // piece's hex is twice its bytes, on top of less than a piece already buffered.
    buffer.reserve(int(3 * piece));
}

bool JsonWriter::write_document(const Struct &tree, quint64 offset)
{
    if (!write_object(tree, offset))
        return false;
    buffer += '\n';
    return flush();
}

bool JsonWriter::write_object(const Struct &tree, quint64 offset)
{
    buffer += "{\"offset\":";
    append_number(offset);
    buffer += ",\"size\":";
    append_number(tree.size());
    buffer += ",\"root\":";
    write_node(tree, offset);
    buffer += '}';
    return flush();
}

quint64 JsonWriter::write_node(const StructStatement &node, quint64 offset)
{
    auto *structure = dynamic_cast<const Struct *>(&node);
    auto *numeric = dynamic_cast<const NumericStatement *>(&node);
    auto *string = dynamic_cast<const StringStatement *>(&node);
    const quint64 size = node.size();

    flush_if_full();
    buffer += "{\"kind\":\"";
    buffer += structure ? "struct" : numeric ? (numeric->is_unsigned ? "uint" : "int") : "string";
    buffer += "\",\"name\":";
    append_string(node.name);
    buffer += ",\"offset\":";
    append_number(offset);
    buffer += ",\"size\":";
    append_number(size);
    if (structure) {
        buffer += ",\"members\":[";
        const QList<StructStatement *> &members = structure->statements;
        for (int i = 0; i < members.size(); ++i) {
            if (i > 0)
                buffer += ',';
            offset += write_node(*members.at(i), offset);
        }
        buffer += "]}";
        return size;
    }
    buffer += ",\"hex\":\"";
    write_hex(node.data.get(), size);
    buffer += "\",\"text\":\"";
    write_text(node.data.get(), size);
    buffer += '"';
    if (numeric)
        write_values(node.data.get(), size, numeric->is_unsigned);
    if (string && !string->length_field.isEmpty()) {
        buffer += ",\"length_field\":";
        append_string(string->length_field);
    }
    buffer += '}';
    return size;
}

void JsonWriter::write_hex(const char *bytes, quint64 size)
{
    static const char hex_digits[] = "0123456789ABCDEF";
    for (quint64 done = 0; done < size && !failed; done += piece) {
        const int length = int(std::min(piece, size - done));
        const int start = buffer.size();
        buffer.resize(start + 2 * length);
        char *hex = buffer.data() + start;
        for (const char *byte = bytes + done; byte != bytes + done + length; ++byte) {
            *hex++ = hex_digits[uchar(*byte) >> 4];
            *hex++ = hex_digits[uchar(*byte) & 0xf];
        }
        flush_if_full();
    }
}

// The value text: the bytes up to the first zero byte, read as UTF-8, escaped.
void JsonWriter::write_text(const char *bytes, quint64 size)
{
    const quint64 length = quint64(std::find(bytes, bytes + size, '\0') - bytes);
    for (quint64 start = 0, end = 0; start < length && !failed; start = end) {
        end = cut_at(bytes, start + piece, length);
        QString text = QString::fromUtf8(bytes + start, int(end - start));
        // Decoding drops a byte order mark at the start, which only the value's own start
        // may do.
        if (start > 0 && starts_with_byte_order_mark(bytes + start, end - start))
            text.prepend(QChar(0xfeff));
        append_escaped(text);
        flush_if_full();
    }
}

// A whole number of 1, 2, 4 or 8 bytes, read little-endian and big-endian.
void JsonWriter::write_values(const char *bytes, quint64 size, bool is_unsigned)
{
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return;
    const quint64 little = little_endian(bytes, int(size));
    const quint64 big = big_endian(bytes, int(size));
    buffer += ",\"value_le\":";
    is_unsigned ? append_number(little) : append_number(sign_extended(little, size));
    buffer += ",\"value_be\":";
    is_unsigned ? append_number(big) : append_number(sign_extended(big, size));
}

void JsonWriter::append_string(const QString &text)
{
    buffer += '"';
    append_escaped(text);
    buffer += '"';
}

// The escapes of Qt's JSON writer, so that the output stays what QJsonDocument wrote.
void JsonWriter::append_escaped(const QString &text)
{
    static const char hex_digits[] = "0123456789abcdef";
    const QChar *end = text.constEnd();
    for (const QChar *c = text.constBegin(); c != end; ++c) {
        const ushort u = c->unicode();
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            buffer += char(u);
        } else if (u < 0x80) {
            buffer += '\\';
            switch (u) {
            case '"':
                buffer += '"';
                break;
            case '\\':
                buffer += '\\';
                break;
            case '\b':
                buffer += 'b';
                break;
            case '\f':
                buffer += 'f';
                break;
            case '\n':
                buffer += 'n';
                break;
            case '\r':
                buffer += 'r';
                break;
            case '\t':
                buffer += 't';
                break;
            default:
                buffer += "u00";
                buffer += hex_digits[u >> 4];
                buffer += hex_digits[u & 0xf];
            }
        } else if (u < 0x800) {
            buffer += char(0xc0 | u >> 6);
            buffer += char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            buffer += char(0xe0 | u >> 12);
            buffer += char(0x80 | (u >> 6 & 0x3f));
            buffer += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && c + 1 != end && c[1].isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(u, (++c)->unicode());
            buffer += char(0xf0 | code >> 18);
            buffer += char(0x80 | (code >> 12 & 0x3f));
            buffer += char(0x80 | (code >> 6 & 0x3f));
            buffer += char(0x80 | (code & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form.
            buffer += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                buffer += hex_digits[u >> shift & 0xf];
        }
    }
}

void JsonWriter::append_number(quint64 value)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        buffer += digits[--count];
}

void JsonWriter::append_number(qint64 value)
{
    if (value < 0)
        buffer += '-';
    append_number(value < 0 ? 0 - quint64(value) : quint64(value));
}

void JsonWriter::flush_if_full()
{
    if (quint64(buffer.size()) >= piece)
        flush();
}

bool JsonWriter::flush()
{
    if (!failed && device->write(buffer) != buffer.size())
        failed = true;
    buffer.resize(0);
    return !failed;
}
