#include "searchpattern.h"

#include <QCoreApplication>
#include <QVector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SearchPattern", text);
}

int hex_value(uint c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The character as the user sees it, with its code point when it shows nothing.
QString name_of(uint c)
{
    const QString shown = QString::fromUcs4(&c, 1);
    if (QChar::isPrint(c))
        return "\"" + shown + "\"";
    return QString("U+%1").arg(c, 4, 16, QChar('0')).toUpper();
}

QString parse_hex(const QString &text, QByteArray *bytes)
{
    QVector<int> digits;
    for (uint c : text.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        const int value = hex_value(c);
        if (value < 0)
            return tr("%1 is not a hex digit: type byte pairs such as 4E 45 45 44 or 4e454544.")
                .arg(name_of(c));
        digits.append(value);
    }
    if (digits.isEmpty())
        return tr("Type the hex bytes to find, such as 4E 45 45 44.");
    if (digits.size() % 2)
        return tr("The hex bytes have an odd number of digits (%1): each byte takes two.")
            .arg(digits.size());
    for (int i = 0; i < digits.size(); i += 2)
        bytes->append(char(digits[i] * 16 + digits[i + 1]));
    return QString();
}

} // namespace

QString SearchPattern::parse(const QString &text, bool hex, bool match_case, SearchPattern *pattern)
{
    QByteArray bytes;
    if (hex) {
        const QString refusal = parse_hex(text, &bytes);
        if (!refusal.isEmpty())
            return refusal;
    } else {
        if (text.isEmpty())
            return tr("Type the text to find.");
        bytes = text.toUtf8();
    }
    pattern->bytes = bytes;
    // Case has no meaning for bytes typed in hex.
    pattern->match_case = match_case || hex;
    return QString();
}

bool SearchPattern::all_zero() const
{
    return bytes.count('\0') == bytes.size();
}

bool SearchPattern::folds() const
{
    if (match_case)
        return false;
    for (char c : bytes) {
        if (fold_case(c) != c || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

bool SearchPattern::matches(const QByteArray &data) const
{
    if (data.size() != bytes.size())
        return false;
    if (!folds())
        return data == bytes;
    for (int i = 0; i < data.size(); ++i) {
        if (fold_case(data[i]) != fold_case(bytes[i]))
            return false;
    }
    return true;
}

char fold_case(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

void fold_case(char *data, qint64 length)
{
    for (qint64 i = 0; i < length; ++i)
        data[i] = fold_case(data[i]);
}
