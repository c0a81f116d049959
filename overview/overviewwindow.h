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
// blocks are computed, with the whole file's figures. Ctrl+I in the main window shows it;
// a click or a drag on the picture moves the hex view there. Closing it, opening another file
// or closing the file stops the computation.
class OverviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    // hex_widget must outlive this window; window gets the shortcut and owns this one.
    OverviewWindow(HexWidget *hex_widget, QWidget *window);
    ~OverviewWindow() override;

    bool is_computing() const { return job != nullptr; }
    // What the status line says of a block, such as
    // "0x3A000-0x3AFFF: entropy 7.98 bits/byte, other".
    static QString describe(const BlockFigures &figures);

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void start();
    void stop();

    Ui::OverviewWindow *ui;
    HexWidget *hex_widget;
    // The running computation, a child of this window; null when none runs.
    OverviewJob *job = nullptr;
    int sampled_blocks = 0;
};

#endif
