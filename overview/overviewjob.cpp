#include "overviewjob.h"

#include "bytesource.h"

#include <QThread>

OverviewJob::OverviewJob(std::unique_ptr<ByteSource> source, QObject *parent)
    : QObject(parent), scan(std::move(source))
{
    // The scan sends from its thread; the job, living on this one, passes each signal on
    // from its own event queue, which its deletion empties.
    connect(&scan, &OverviewScan::block_done, this, &OverviewJob::block_done);
    connect(&scan, &OverviewScan::finished, this, &OverviewJob::finished);
    thread.reset(QThread::create([this] { scan.run(); }));
    thread->start();
}

OverviewJob::~OverviewJob()
{
    scan.cancel();
    thread->wait();
}
