#ifndef STRUCTSTATEMENT_H
#define STRUCTSTATEMENT_H

#include <QString>
#include <QtGlobal>
#include <memory>

// One declaration of a structure description: the base of fields and structures.
//
// Sizes are 64-bit so that they never wrap around. A tree must not be filled when
// too_large() holds: its bytes could not be held in one buffer, nor a field's value in
// a QByteArray. Callers check too_large() before allocating size() bytes.
class StructStatement
{
public:
    // A single field covers fewer than 2^31 bytes.
    static constexpr quint64 max_field_size = 0x7fffffff;
    // A whole structure covers at most 2^32 - 1 bytes.
    static constexpr quint64 max_total_size = 0xffffffff;

    StructStatement() = default;
    virtual ~StructStatement();

    // The number of bytes the statement covers.
    virtual quint64 size() const;
    // Whether the statement covers more bytes than may be allocated for it.
    virtual bool too_large() const;
    // Copies size() bytes from `source` into `data`, allocating it on first use.
    void copy_data(const char *source);
    // The statement's text, each line ending with a line feed, at `indent` spaces.
    QString to_string(unsigned int indent) const;
    // Appends to_string(indent) to `text`. Rendering appends into one string because
    // returning each member's text would copy a deep tree's text once per level.
    virtual void write(QString *text, unsigned int indent) const;

    // The field's bytes up to the first zero byte, read as UTF-8.
    QString value_text() const;

    QString name;
    QString type;
    // Null until copy_data first runs, then size() bytes.
    std::unique_ptr<char[]> data;

private:
    Q_DISABLE_COPY(StructStatement)
};

#endif // STRUCTSTATEMENT_H
