#include "searchjob.h"

#include "bytesource.h"

#include <QFutureWatcher>
#include <QtConcurrent>

SearchJob::SearchJob(QObject *parent) : QObject(parent) {}

SearchJob::~SearchJob()
{
    if (worker)
        worker->cancel();
}

bool SearchJob::start(std::unique_ptr<ByteSource> source, const SearchPattern &pattern,
                      SearchWorker::Offset from, SearchWorker::Direction direction)
{
    if (worker || !source)
        return false;
    worker = std::make_shared<SearchWorker>(std::move(source), pattern, from, direction);
    clock.start();
    // The task shares the worker, so that it may end after this job is gone.
    const std::shared_ptr<SearchWorker> shared = worker;
    watcher = new QFutureWatcher<SearchWorker::Result>(this);
    connect(watcher, &QFutureWatcher<SearchWorker::Result>::finished, this, &SearchJob::end);
    watcher->setFuture(QtConcurrent::run([shared] { return shared->run(); }));
    return true;
}

void SearchJob::cancel()
{
    if (!worker)
        return;
    worker->cancel();
    let_go();
    SearchWorker::Result result;
    result.outcome = SearchWorker::Outcome::cancelled;
    emit finished(result);
}

void SearchJob::end()
{
    const SearchWorker::Result result = watcher->result();
    let_go();
    emit finished(result);
}

// The watcher of a search still finishing is disconnected and left to go with the event
// loop; neither it nor the future waits for the task.
void SearchJob::let_go()
{
    watcher->disconnect(this);
    watcher->deleteLater();
    watcher = nullptr;
    worker.reset();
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
