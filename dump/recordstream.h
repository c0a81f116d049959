#ifndef RECORDSTREAM_H
#define RECORDSTREAM_H

#include "valuetext.h"

#include <QString>

class InputFile;
class QIODevice;
class Struct;

enum class OutputFormat { Text, Json, Csv };

// What kestrix-dump decodes when records are asked for.
struct RecordRequest
{
    quint64 offset = 0;
    // At most this many; the first is always decoded (bytes past the end read as zero, or
    // show as past the end in CSV), each later one only when the file holds all its bytes.
    quint64 count = 1;
    // Every record that the file holds whole, none when it ends inside the first.
    bool all = false;
    OutputFormat format = OutputFormat::Text;
    Endian endian = Endian::Little;
};

// Reads consecutive records of `tree` (not too large; of size 0 only for one record) from
// `data` in blocks of about a mebibyte and writes each as soon as it is decoded, so that
// memory does not grow with their number: text, each record's text in turn; JSON, an array
// of documents; CSV, as RecordWriter writes it. The caller flushes `out`. Returns an error
// line, empty on success.
QString write_records(InputFile *data, Struct *tree, const RecordRequest &request, QIODevice *out);

#endif // RECORDSTREAM_H
