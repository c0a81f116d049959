#ifndef SEARCHJOB_H
#define SEARCHJOB_H

#include "searchworker.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

template <typename T>
class QFutureWatcher;

// Runs one SearchWorker at a time on the thread pool. Cancelling never waits: the worker is
// told to stop and left to end on its own, owning all it reads, and its result is dropped.
class SearchJob : public QObject
{
    Q_OBJECT

public:
    explicit SearchJob(QObject *parent = nullptr);
    ~SearchJob() override;

    // Starts a search unless one is running; source must be the job's alone.
    bool start(std::unique_ptr<ByteSource> source, const SearchPattern &pattern,
               SearchWorker::Offset from, SearchWorker::Direction direction);
    bool running() const { return worker != nullptr; }
    // Stops a running search at once; finished reports it cancelled before this returns.
    void cancel();

    // Of the running search: how far it got, and how long it has run.
    qint64 done() const;
    qint64 total() const;
    qint64 bytes_read() const;
    qint64 elapsed_ms() const { return clock.elapsed(); }

signals:
    void finished(SearchWorker::Result result);

private:
    void end();
    void let_go();

    std::shared_ptr<SearchWorker> worker;
    QFutureWatcher<SearchWorker::Result> *watcher = nullptr;
    QElapsedTimer clock;
};

#endif
