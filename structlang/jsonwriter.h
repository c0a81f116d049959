#ifndef JSONWRITER_H
#define JSONWRITER_H

#include <QByteArray>
#include <QString>

class QIODevice;
class Struct;
class StructStatement;

// Writes the JSON document of a decoded tree to a device in one pass, depth first, so that
// no subtree's text is ever copied into its parent's. Keys keep a fixed order, which
// QJsonObject cannot do: it sorts them. Strings are escaped as Qt's JSON classes escape
// them. Whole numbers are written as digits, because a QJsonValue holds them as doubles and
// would round offsets above 2^53. A field's hex and text are written piece by piece, so a
// field of any size needs no more memory than its own bytes.
class JsonWriter
{
public:
    explicit JsonWriter(QIODevice *device);

    // Writes the document of `tree` applied at `offset`, ended by a line feed. False when
    // the device fails; its errorString() tells why.
    bool write_document(const Struct &tree, quint64 offset);
    // Writes the same object with nothing after it, as one record of an array.
    bool write_object(const Struct &tree, quint64 offset);

private:
    // Writes the node at file offset `offset` and returns its size.
    quint64 write_node(const StructStatement &node, quint64 offset);
    void write_hex(const char *bytes, quint64 size);
    void write_text(const char *bytes, quint64 size);
    void write_values(const char *bytes, quint64 size, bool is_unsigned);

    void append_string(const QString &text);
    void append_escaped(const QString &text);
    void append_number(quint64 value);
    void append_number(qint64 value);
    // Hands the buffer to the device once it holds a piece or more.
    void flush_if_full();
    bool flush();

    QIODevice *device;
    QByteArray buffer;
    bool failed = false;
};

#endif // JSONWRITER_H
