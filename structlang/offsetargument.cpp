#include "offsetargument.h"

#include <QRegularExpression>

bool parse_offset_argument(const QString &text, quint64 *offset)
{
    // \z rather than $, which would also match before a final line feed.
    static const QRegularExpression form(
        QStringLiteral("\\A(?:0[xX](?<hex>[0-9A-Fa-f]+)|(?<decimal>[0-9]+))\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const QString hex = match.captured(QStringLiteral("hex"));
    *offset = hex.isEmpty() ? match.captured(QStringLiteral("decimal")).toULongLong(&ok, 10)
                            : hex.toULongLong(&ok, 16);
    return ok;
}
