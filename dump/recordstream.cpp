#include "recordstream.h"

#include "inputfile.h"
#include "recordwriter.h"
#include "struct.h"

#include <QIODevice>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Bytes read at a time when records are small; a larger record is read alone.
constexpr quint64 block_bytes = 1 << 20;

// Writes decoded records in the chosen form.
class RecordOutput
{
public:
    RecordOutput(QIODevice *out, Struct *tree, const RecordRequest &request) : out(out), tree(tree)
    {
        if (request.format != OutputFormat::Text)
            writer = std::make_unique<RecordWriter>(out,
                                                    request.format == OutputFormat::Csv
                                                        ? RecordWriter::Format::Csv
                                                        : RecordWriter::Format::Json,
                                                    tree, request.endian);
    }

    bool begin() { return !writer || writer->begin(); }
    bool finish() { return !writer || writer->finish(); }

    // `bytes` hold the whole record, zero past the first `available`.
    bool write(quint64 number, quint64 offset, const char *bytes, quint64 available)
    {
        if (writer)
            return writer->write_record(number, offset, bytes, available);
        tree->set_data(bytes);
        const QByteArray text = tree->to_string(0).toUtf8();
        return out->write(text) == text.size();
    }

private:
    QIODevice *out;
    Struct *tree;
    std::unique_ptr<RecordWriter> writer;
};

// Whether record `number` of `size` bytes could lie whole in a file, which holds no byte at
// 2^63 or later; this also keeps its offset from wrapping around. Only the first record is
// decoded when it does not.
bool may_start_whole(quint64 offset, quint64 size, quint64 number)
{
    const quint64 last = quint64(std::numeric_limits<qint64>::max());
    return size > 0 && offset < last && (last - offset) / size >= number;
}

QString write_failure(const QIODevice &out)
{
    return QStringLiteral("cannot write standard output: %1").arg(out.errorString());
}

} // namespace

QString write_records(InputFile *data, Struct *tree, const RecordRequest &request, QIODevice *out)
{
    const quint64 size = tree->size();
    const quint64 count = request.all ? std::numeric_limits<quint64>::max() : request.count;
    RecordOutput output(out, tree, request);
    if (!output.begin())
        return write_failure(*out);

    const quint64 per_block = size == 0 ? 1 : std::max<quint64>(1, block_bytes / size);
    std::unique_ptr<char[]> block(
        new char[std::max<quint64>(1, std::min(count, per_block) * size)]);
    quint64 number = 0;
    while (number < count) {
        if (number > 0 && !may_start_whole(request.offset, size, number))
            break;
        const quint64 offset = request.offset + number * size;
        const quint64 wanted = std::min(count - number, per_block);
        std::fill_n(block.get(), wanted * size, '\0');
        quint64 got = 0;
        if (const QString error = data->read_at(offset, block.get(), wanted * size, &got);
            !error.isEmpty())
            return error;
        quint64 whole = size == 0 ? wanted : got / size;
        if (number == 0 && whole == 0 && !request.all)
            whole = 1;
        for (quint64 k = 0; k < whole; ++k) {
            const quint64 start = k * size;
            if (!output.write(number + k, offset + start, block.get() + start,
                              std::min(size, got - std::min(got, start))))
                return write_failure(*out);
        }
        number += whole;
        if (whole < wanted)
            break;
    }
    if (!output.finish())
        return write_failure(*out);
    return QString();
}
