#ifndef STRINGSTATEMENT_H
#define STRINGSTATEMENT_H

#include "structstatement.h"

// A "string" or "array" field: `length` bytes, or a reference to another member's name.
class StringStatement : public StructStatement
{
public:
    quint64 size() const override;
    void write(QString *text, unsigned int indent) const override;

    quint32 length = 0;
    // Declared with "array" rather than "string"; both decode alike.
    bool is_array = false;
    // Recorded only: a string declared with a reference covers no bytes.
    QString length_field;
};

#endif // STRINGSTATEMENT_H
