#ifndef OVERVIEWPLOT_H
#define OVERVIEWPLOT_H

#include "blockfigures.h"
#include "blocklayout.h"

#include <QWidget>
#include <vector>

// The file from top to bottom, one band per block: coloured by the block's entropy, with a
// strip at the left for its kind of bytes (with a white edge when estimated from samples), and the
// page on screen outlined. Blocks not yet computed are grey.
class OverviewPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int strip_width = 14;
    static constexpr int sample_mark_width = 4;

    explicit OverviewPlot(QWidget *parent = nullptr);

    // Forgets every block: the file is cut as layout says, and no block is done.
    void start(const BlockLayout &layout);
    void add_block(const BlockFigures &figures);
    void set_page(Offset first, Offset last);

    const BlockLayout &layout() const { return blocks; }
    // The figures of each block, index -1 while not done.
    const std::vector<BlockFigures> &figures() const { return done; }
    // The block drawn at height y, or -1 with no blocks.
    int block_at(int y) const;
    // The rows of pixels that the block's band covers; at least one.
    QRect band(int index) const;

    static QColor entropy_colour(double entropy);
    static QColor kind_colour(ByteCounts::Kind kind);

signals:
    // The block under the pointer, -1 once the pointer leaves.
    void block_hovered(int index);
    // A click or a drag of the left button over the block.
    void block_chosen(int index);
    // A click of the left button on the block, released without a drag.
    void block_clicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int y_of(Offset offset) const;
    // Whether a shows more than b where both would be drawn on one row of pixels.
    static bool outranks(const BlockFigures &a, const BlockFigures &b);

    BlockLayout blocks;
    std::vector<BlockFigures> done;
    Offset page_first = -1;
    Offset page_last = -1;
    // Where the left button went down, and whether it has moved far enough to be a drag.
    QPoint press_point;
    bool dragged = true;
};

#endif
