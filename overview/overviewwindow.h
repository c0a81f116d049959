#ifndef OVERVIEWWINDOW_H
#define OVERVIEWWINDOW_H

#include "blockfigures.h"
#include "bytecounts.h"

#include <QMainWindow>

class HexWidget;
class OverviewJob;

namespace Ui {
class OverviewWindow;
}

// "Kestrix :: File Overview": the entropy of every block of the open file, drawn as its
// blocks are computed, with the whole file's figures. The main window shows it on request;
// a click or a drag on the picture moves the hex view there. Closing it, opening another file
// or closing the file stops the computation.
class OverviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    // hex_widget must outlive this window; window owns this one, which opens beside it.
    OverviewWindow(HexWidget *hex_widget, QWidget *window);
    ~OverviewWindow() override;

    bool is_computing() const { return job != nullptr; }
    // What the status line says of a block, such as
    // "0x3A000-0x3AFFF: entropy 7.98 bits/byte, other".
    static QString describe(const BlockFigures &figures);
    // Where a window of frame size `size` goes beside `occupied` inside `area`: to the right,
    // else to the left, else on the side with more room, made narrower to fit there when it
    // keeps least_width; with less room than that it goes over `occupied`.
    static QRect place_beside(const QRect &occupied, const QSize &size, const QRect &area,
                              int least_width);

public slots:
    // Shows the window and computes the overview anew, while a file is open.
    void show_overview();
    void follow_page();

private slots:
    void file_opened();
    void file_closed();
    void add_block(const BlockFigures &figures);
    void finish(const ByteCounts &file_counts, qint64 bytes_read);
    void show_block(int index);
    void go_to_block(int index);
    void select_block(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void stop();
    void place_beside_window();
    void show_status();

    Ui::OverviewWindow *ui;
    HexWidget *hex_widget;
    // The running computation, a child of this window; null when none runs.
    OverviewJob *job = nullptr;
    int sampled_blocks = 0;
    // The status line's whole text; the line shows it cut short when narrower, with the
    // whole text as its tooltip.
    QString status_text;
};

#endif
