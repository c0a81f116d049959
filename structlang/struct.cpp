#include "struct.h"

Struct::Struct()
{
    type = QStringLiteral("struct");
}

Struct::~Struct()
{
    qDeleteAll(statements);
}

quint64 Struct::size() const
{
    quint64 total = 0;
    for (const StructStatement *member : statements)
        total += member->size();
    return total;
}

bool Struct::too_large() const
{
    if (size() > max_total_size)
        return true;
    for (const StructStatement *member : statements) {
        if (member->too_large())
            return true;
    }
    return false;
}

void Struct::write(QString *text, unsigned int indent) const
{
    // A member's text starts with its own pad of indent + 1 spaces; the structure adds
    // its pad in front of that, so field lines sit 2 * indent + 1 spaces deep.
    const QString pad(int(indent), QLatin1Char(' '));
    *text += pad + name + QLatin1String(" {\n");
    for (const StructStatement *member : statements) {
        *text += pad;
        member->write(text, indent + 1);
    }
    *text += pad + QLatin1String("};\n");
}

void Struct::set_data(const char *source)
{
    const char *p = source;
    for (StructStatement *member : statements) {
        if (auto *structure = dynamic_cast<Struct *>(member))
            structure->set_data(p);
        else
            member->copy_data(p);
        p += member->size();
    }
}
