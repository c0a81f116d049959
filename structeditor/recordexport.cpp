#include "recordexport.h"

#include "bytesource.h"
#include "parser.h"
#include "parserexception.h"
#include "struct.h"

#include <QSaveFile>
#include <QtConcurrent>
#include <atomic>

struct RecordExport::Job
{
    std::unique_ptr<ByteSource> source;
    Request request;
    std::atomic_bool cancelled{false};
    std::atomic<quint64> done{0};

    QString run();
    QString write(QSaveFile *file, Struct *root);
};

namespace {

// Records are read in pieces of about this many bytes, a whole number of records each.
constexpr quint64 piece = 1 << 20;

} // namespace

RecordExport::RecordExport(std::unique_ptr<ByteSource> source, const Request &request,
                           QObject *parent)
    : QObject(parent), job(std::make_shared<Job>())
{
    job->source = std::move(source);
    job->request = request;
    connect(&watcher, &QFutureWatcher<QString>::finished, this,
            [this] { emit finished(watcher.result()); });
    // The job owns a share of its state, which outlives this object when it is deleted first.
    std::shared_ptr<Job> running = job;
    watcher.setFuture(QtConcurrent::run([running] { return running->run(); }));
}

RecordExport::~RecordExport()
{
    cancel();
}

void RecordExport::cancel()
{
    job->cancelled = true;
}

quint64 RecordExport::done() const
{
    return job->done;
}

quint64 RecordExport::total() const
{
    return job->request.count;
}

QString RecordExport::Job::run()
{
    if (!source)
        return QObject::tr("The viewed file can no longer be read");
    std::unique_ptr<Struct> root;
    try {
        RDParser::Parser parser;
        root.reset(parser.parse(request.description));
    } catch (const RDParser::ParserException &exception) {
        return exception.message;
    }
    QSaveFile file(request.path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QString reason = write(&file, root.get());
    if (!reason.isEmpty() || cancelled) {
        file.cancelWriting();
        return reason;
    }
    return file.commit() ? QString() : file.errorString();
}

QString RecordExport::Job::write(QSaveFile *file, Struct *root)
{
    RecordWriter writer(file, request.format, root, request.endian);
    if (!writer.begin())
        return file->errorString();
    const quint64 size = root->size();
    const quint64 per_piece = size == 0 ? request.count : qMax<quint64>(piece / size, 1);
    for (quint64 number = 0; number < request.count && !cancelled;) {
        const quint64 records = qMin(per_piece, request.count - number);
        const quint64 offset = request.start + number * size;
        const QByteArray bytes = source->read(qint64(offset), qint64(records * size));
        // A record the file ends within is written with the bytes it holds.
        const quint64 got = quint64(bytes.size());
        for (quint64 i = 0; i < records; ++i, ++number) {
            const quint64 from = qMin(i * size, got);
            const quint64 held = qMin(got - from, size);
            if (!writer.write_record(number, offset + i * size, bytes.constData() + from, held))
                return file->errorString();
        }
        done = number;
    }
    return writer.finish() ? QString() : file->errorString();
}
