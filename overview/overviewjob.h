#ifndef OVERVIEWJOB_H
#define OVERVIEWJOB_H

#include "overviewscan.h"

#include <QObject>
#include <memory>

// One computation of the overview on the thread pool. Deleting the job cancels the scan
// without waiting for it: the scan, which owns all it reads, ends on its own, and the figures
// it sent that were not yet delivered are dropped, so no block of an old file reaches a new
// picture.
class OverviewJob : public QObject
{
    Q_OBJECT

public:
    OverviewJob(std::unique_ptr<ByteSource> source, QObject *parent);
    ~OverviewJob() override;

    const BlockLayout &layout() const { return scan->layout(); }

signals:
    void block_done(const BlockFigures &figures);
    void finished(const ByteCounts &file_counts, qint64 bytes_read);

private:
    std::shared_ptr<OverviewScan> scan;
};

#endif
