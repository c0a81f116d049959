#include "numericstatement.h"

quint64 NumericStatement::size() const
{
    return length;
}

void NumericStatement::write(QString *text, unsigned int indent) const
{
    *text += QString(int(indent), QLatin1Char(' ')) + name + QLatin1String(": ") + value_text() +
             QLatin1String(";\n");
}
