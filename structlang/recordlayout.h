#ifndef RECORDLAYOUT_H
#define RECORDLAYOUT_H

#include <QString>
#include <QVector>

class Struct;
class StructStatement;

// One member of a structure, placed within a record.
struct LayoutField
{
    // The names from the record's top level down, joined by dots: e_ident.ei_class.
    QString name;
    // As declared: uint(4), int(2), string[16], array[:tlen], struct.
    QString type;
    // From the start of the record.
    quint64 offset = 0;
    quint64 size = 0;
    // The declaration in the tree the layout was made from, which must outlive the layout.
    const StructStatement *statement = nullptr;
    // 0 for the members of the top-level structure.
    int depth = 0;
    bool is_struct = false;
};

// Where each member of a structure lies in one record: every structure has a fixed size, so
// the same layout serves each of several records back to back.
class RecordLayout
{
public:
    explicit RecordLayout(const Struct &root);

    // The bytes of one record: the root's size.
    quint64 record_size() const;
    // Every member in declaration order, a nested structure just before its own members.
    const QVector<LayoutField> &fields() const;
    // The indexes in fields() of the members that are not structures, in order: the columns
    // of a table with one row per record.
    const QVector<int> &leaves() const;

private:
    void add_members(const Struct &structure, const QString &prefix, int depth, quint64 offset);

    quint64 size;
    QVector<LayoutField> all_fields;
    QVector<int> leaf_indexes;
};

#endif // RECORDLAYOUT_H
