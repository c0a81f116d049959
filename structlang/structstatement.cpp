#include "structstatement.h"

#include <algorithm>

StructStatement::~StructStatement() = default;

quint64 StructStatement::size() const
{
    return 0;
}

bool StructStatement::too_large() const
{
    return size() > max_field_size;
}

void StructStatement::copy_data(const char *source)
{
    if (!data)
        data = std::make_unique<char[]>(size());
    std::copy_n(source, size(), data.get());
}

QString StructStatement::to_string(unsigned int indent) const
{
    QString text;
    write(&text, indent);
    return text;
}

void StructStatement::write(QString *text, unsigned int indent) const
{
    Q_UNUSED(text)
    Q_UNUSED(indent)
}

QString StructStatement::value_text() const
{
    if (!data)
        return QString();
    return QString::fromUtf8(data.get(), int(qstrnlen(data.get(), uint(size()))));
}
