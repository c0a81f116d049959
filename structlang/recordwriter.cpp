#include "recordwriter.h"

#include "struct.h"

#include <QIODevice>
#include <algorithm>

RecordWriter::RecordWriter(QIODevice *device, Format format, Struct *root, Endian endian)
    : device(device), format(format), root(root), endian(endian), json(device)
{
    if (format == Format::Csv)
        layout = std::make_unique<RecordLayout>(*root);
    // Reserved, so that emptying the row keeps its memory for the next one.
    row.reserve(1024);
}

RecordWriter::~RecordWriter() = default;

bool RecordWriter::begin()
{
    if (format == Format::Json)
        return device->write("[", 1) == 1;
    row.resize(0);
    row += "#,offset";
    for (int leaf : layout->leaves()) {
        row += ',';
        append_cell(layout->fields().at(leaf).name);
    }
    return write_row();
}

bool RecordWriter::write_record(quint64 number, quint64 offset, const char *bytes,
                                quint64 available)
{
    if (format == Format::Json)
        return write_json(offset, bytes, available);
    row.resize(0);
    row += QByteArray::number(number);
    row += ',';
    row += QByteArray::number(offset);
    for (int leaf : layout->leaves()) {
        const LayoutField &field = layout->fields().at(leaf);
        const quint64 held = field.offset < available ? available - field.offset : 0;
        const QByteArray field_bytes = QByteArray::fromRawData(
            bytes + qMin(field.offset, available), int(qMin(field.size, held)));
        row += ',';
        append_cell(value_text(field, field_bytes, endian, NumberBase::Decimal));
    }
    return write_row();
}

bool RecordWriter::write_json(quint64 offset, const char *bytes, quint64 available)
{
    const char *separator = written++ == 0 ? "\n" : ",\n";
    if (device->write(separator) != qint64(qstrlen(separator)))
        return false;
    const quint64 size = root->size();
    if (available < size) {
        if (!padded)
            padded = std::make_unique<char[]>(size);
        std::fill(std::copy_n(bytes, available, padded.get()), padded.get() + size, '\0');
        bytes = padded.get();
    }
    root->set_data(bytes);
    return json.write_object(*root, offset);
}

bool RecordWriter::finish()
{
    if (format == Format::Csv)
        return true;
    const char *end = written == 0 ? "]\n" : "\n]\n";
    return device->write(end) == qint64(qstrlen(end));
}

// Quoted when it holds a comma, a quotation mark or a line break, inner quotes doubled.
void RecordWriter::append_cell(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quoted = std::any_of(utf8.cbegin(), utf8.cend(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (!quoted) {
        row += utf8;
        return;
    }
    row += '"';
    for (char c : utf8) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

bool RecordWriter::write_row()
{
    row += "\r\n";
    return device->write(row) == row.size();
}
