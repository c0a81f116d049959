#include "recordlayout.h"

#include "numericstatement.h"
#include "stringstatement.h"
#include "struct.h"

namespace {

QString declared_type(const StructStatement &statement)
{
    if (auto *numeric = dynamic_cast<const NumericStatement *>(&statement))
        return QLatin1String(numeric->is_unsigned ? "uint(" : "int(") +
               QString::number(numeric->length) + QLatin1Char(')');
    if (auto *string = dynamic_cast<const StringStatement *>(&statement)) {
        const QString length = string->length_field.isEmpty()
                                   ? QString::number(string->length)
                                   : QLatin1Char(':') + string->length_field;
        return QLatin1String(string->is_array ? "array[" : "string[") + length + QLatin1Char(']');
    }
    return QStringLiteral("struct");
}

} // namespace

RecordLayout::RecordLayout(const Struct &root) : size(root.size())
{
    add_members(root, QString(), 0, 0);
}

quint64 RecordLayout::record_size() const
{
    return size;
}

const QVector<LayoutField> &RecordLayout::fields() const
{
    return all_fields;
}

const QVector<int> &RecordLayout::leaves() const
{
    return leaf_indexes;
}

// Adds the members of `structure`, which starts at `offset` in the record.
void RecordLayout::add_members(const Struct &structure, const QString &prefix, int depth,
                               quint64 offset)
{
    for (const StructStatement *member : structure.statements) {
        LayoutField field;
        field.name = prefix + member->name;
        field.type = declared_type(*member);
        field.offset = offset;
        field.size = member->size();
        field.statement = member;
        field.depth = depth;
        auto *nested = dynamic_cast<const Struct *>(member);
        field.is_struct = nested != nullptr;
        if (!nested)
            leaf_indexes.append(all_fields.size());
        all_fields.append(field);
        if (nested)
            add_members(*nested, field.name + QLatin1Char('.'), depth + 1, offset);
        offset += field.size;
    }
}
