#include "argumentbytes.h"

namespace {

constexpr ushort kept_byte = 0xDC00;

// A low surrogate after a high one is half of a valid pair, not a kept byte.
bool is_kept_byte(const QString &text, int i)
{
    const ushort c = text.at(i).unicode();
    return c >= kept_byte + 0x80 && c <= kept_byte + 0xFF &&
           (i == 0 || !text.at(i - 1).isHighSurrogate());
}

bool is_continuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one: overlong forms,
// surrogates and code points above U+10FFFF count as invalid, as Qt's decoder treats them.
int sequence_length(const QByteArray &bytes, int at)
{
    const auto byte = [&](int i) { return uchar(bytes.at(at + i)); };
    const uchar lead = byte(0);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uint code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!is_continuation(byte(i)))
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    const uint smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString argument_text(const QByteArray &bytes)
{
    QString text;
    int at = 0;
    while (at < bytes.size()) {
        const int length = sequence_length(bytes, at);
        if (length == 0) {
            text += QChar(ushort(kept_byte + uchar(bytes.at(at))));
            ++at;
        } else {
            text += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return text;
}

QByteArray argument_bytes(const QString &text)
{
    QByteArray bytes;
    int run = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_kept_byte(text, i))
            continue;
        bytes += text.mid(run, i - run).toUtf8();
        if (i < text.size())
            bytes += char(text.at(i).unicode() - kept_byte);
        run = i + 1;
    }
    return bytes;
}

QString one_line(const QString &text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        int byte = -1;
        if (is_kept_byte(text, i))
            byte = c - kept_byte;
        else if (c < 0x20 || c == 0x7F)
            byte = c;
        if (byte < 0)
            shown += text.at(i);
        else
            shown += QLatin1String("\\x") +
                     QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return shown;
}
