#ifndef OVERVIEWJOB_H
#define OVERVIEWJOB_H

#include "overviewscan.h"

#include <QObject>
#include <memory>

class QThread;

// One computation of the overview on a thread of its own. Deleting the job cancels the scan
// and waits for its thread, and drops the figures it sent that were not yet delivered, so no
// block of an old file reaches a new picture.
class OverviewJob : public QObject
{
    Q_OBJECT

public:
    OverviewJob(std::unique_ptr<ByteSource> source, QObject *parent);
    ~OverviewJob() override;

    const BlockLayout &layout() const { return scan.layout(); }

signals:
    void block_done(const BlockFigures &figures);
    void finished(const ByteCounts &file_counts, qint64 bytes_read);

private:
    OverviewScan scan;
    std::unique_ptr<QThread> thread;
};

#endif
