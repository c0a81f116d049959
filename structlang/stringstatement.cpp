#include "stringstatement.h"

quint64 StringStatement::size() const
{
    return length;
}

QString StringStatement::to_string(unsigned int indent) const
{
    return QString(int(indent), QLatin1Char(' ')) + name + QLatin1String(": \"") + value_text() +
           QLatin1String("\";\n");
}
