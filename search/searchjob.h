#ifndef SEARCHJOB_H
#define SEARCHJOB_H

#include "searchworker.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>

// Runs one SearchWorker at a time on the thread pool. The worker never outlives the job:
// cancelling, and destroying the job, stop it and wait for its thread to let go.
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
    // Stops a running search and waits for it; finished then reports it cancelled.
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

    std::unique_ptr<SearchWorker> worker;
    QFutureWatcher<SearchWorker::Result> watcher;
    QElapsedTimer clock;
};

#endif
