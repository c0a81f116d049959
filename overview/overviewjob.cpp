#include "overviewjob.h"

#include "bytesource.h"

#include <QThreadPool>

OverviewJob::OverviewJob(std::unique_ptr<ByteSource> source, QObject *parent)
    : QObject(parent), scan(std::make_shared<OverviewScan>(std::move(source)))
{
    // The scan sends from the pool's thread; the job, living on this one, passes each signal
    // on from its own event queue, which its deletion empties. The scan belongs to no thread,
    // as the last one to let it go, this one or the pool's, deletes it.
    connect(scan.get(), &OverviewScan::block_done, this, &OverviewJob::block_done,
            Qt::QueuedConnection);
    connect(scan.get(), &OverviewScan::finished, this, &OverviewJob::finished,
            Qt::QueuedConnection);
    scan->moveToThread(nullptr);
    const std::shared_ptr<OverviewScan> shared = scan;
    QThreadPool::globalInstance()->start([shared] { shared->run(); });
}

OverviewJob::~OverviewJob()
{
    scan->cancel();
}
