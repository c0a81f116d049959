#ifndef STRUCT_H
#define STRUCT_H

#include "structstatement.h"

#include <QList>

// A structure: its members in declaration order, laid out back to back with no gaps.
class Struct : public StructStatement
{
public:
    Struct();
    ~Struct() override;

    // The sum of the members' sizes, in 64 bits.
    quint64 size() const override;
    // True when any field covers 2^31 bytes or more, or the whole covers more than
    // 2^32 - 1 bytes.
    bool too_large() const override;
    void write(QString *text, unsigned int indent) const override;

    // Hands each field its bytes, consecutively from `source`, which must hold size()
    // readable bytes. The tree keeps no pointer to `source`. Call only when !too_large().
    void set_data(const char *source);

    // Owned: deleted with the structure.
    QList<StructStatement *> statements;
};

#endif // STRUCT_H
