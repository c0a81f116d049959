#include "stringstatement.h"

quint64 StringStatement::size() const
{
    return length;
}

void StringStatement::write(QString *text, unsigned int indent) const
{
    *text += QString(int(indent), QLatin1Char(' ')) + name + QLatin1String(": \"") + value_text() +
             QLatin1String("\";\n");
}
