#include "searchjob.h"

#include "bytesource.h"

#include <QtConcurrent>

SearchJob::SearchJob(QObject *parent) : QObject(parent)
{
    connect(&watcher, &QFutureWatcher<SearchWorker::Result>::finished, this, &SearchJob::end);
}

SearchJob::~SearchJob()
{
    if (worker) {
        worker->cancel();
        watcher.waitForFinished();
    }
}

bool SearchJob::start(std::unique_ptr<ByteSource> source, const SearchPattern &pattern,
                      SearchWorker::Offset from, SearchWorker::Direction direction)
{
    if (worker || !source)
        return false;
    worker = std::make_unique<SearchWorker>(std::move(source), pattern, from, direction);
    clock.start();
    watcher.setFuture(QtConcurrent::run(worker.get(), &SearchWorker::run));
    return true;
}

void SearchJob::cancel()
{
    if (!worker)
        return;
    worker->cancel();
    watcher.waitForFinished();
    end();
}

// Runs once per search: at once when cancelled, else when the watcher reports the end. A
// report of a search cancelled before may still arrive while the next one runs.
void SearchJob::end()
{
    if (!worker || !watcher.future().isFinished())
        return;
    const SearchWorker::Result result = watcher.result();
    worker.reset();
    emit finished(result);
}

qint64 SearchJob::done() const
{
    return worker ? worker->done() : 0;
}

qint64 SearchJob::total() const
{
    return worker ? worker->total() : 0;
}

qint64 SearchJob::bytes_read() const
{
    return worker ? worker->bytes_read() : 0;
}
