#include "numericstatement.h"

quint64 NumericStatement::size() const
{
    return length;
}

QString NumericStatement::to_string(unsigned int indent) const
{
    return QString(int(indent), QLatin1Char(' ')) + name + QLatin1String(": ") + value_text() +
           QLatin1String(";\n");
}
