#ifndef STATUSREADOUTS_H
#define STATUSREADOUTS_H

#include <QWidget>

class ReadoutLabel;

// The selection readout and the offset readout side by side in the status bar, in whatever
// width the window leaves them; they never widen the window. When the full texts do not fit,
// the readouts shrink step by step, keeping the offset and the selection's range longest:
// first the words "Selection:" and "Offset:" go, then the values, then the byte count and
// the decimal offset; last the range is elided.
class StatusReadouts : public QWidget
{
    Q_OBJECT

public:
    // Takes both labels as its children, selection on the left.
    StatusReadouts(ReadoutLabel *selection, ReadoutLabel *offset, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void fit();

private:
    int spacing() const;
    void place(int selection_form, int offset_form, int offset_width);

    ReadoutLabel *selection;
    ReadoutLabel *offset;
};

#endif
