#ifndef NUMERICSTATEMENT_H
#define NUMERICSTATEMENT_H

#include "structstatement.h"

// An "int" or "uint" field of `length` bytes. Its value is shown as text, not as a number.
class NumericStatement : public StructStatement
{
public:
    quint64 size() const override;
    void write(QString *text, unsigned int indent) const override;

    quint32 length = 0;
    bool is_unsigned = false;
};

#endif // NUMERICSTATEMENT_H
