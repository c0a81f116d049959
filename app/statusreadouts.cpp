#include "statusreadouts.h"

#include "readoutlabel.h"

#include <iterator>

namespace {

// The forms both readouts take, from the richest pair to the most compact: selection form,
// offset form. See KestrixWindow::show_selection and OffsetReadout::show_offset.
const int steps[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 2}};

} // namespace

StatusReadouts::StatusReadouts(ReadoutLabel *selection, ReadoutLabel *offset, QWidget *parent)
    : QWidget(parent), selection(selection), offset(offset)
{
    for (ReadoutLabel *label : {selection, offset}) {
        label->setParent(this);
        connect(label, SIGNAL(forms_changed()), this, SLOT(fit()));
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int StatusReadouts::spacing() const
{
    return fontMetrics().horizontalAdvance("  ");
}

QSize StatusReadouts::sizeHint() const
{
    return QSize(selection->form_width(0) + spacing() + offset->form_width(0),
                 qMax(selection->sizeHint().height(), offset->sizeHint().height()));
}

QSize StatusReadouts::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void StatusReadouts::resizeEvent(QResizeEvent *)
{
    fit();
}

void StatusReadouts::fit()
{
    updateGeometry();
    for (const auto &step : steps) {
        const int needed = selection->form_width(step[0]) + spacing() + offset->form_width(step[1]);
        if (needed <= width())
            return place(step[0], step[1], offset->form_width(step[1]));
    }
    // The most compact forms: the offset keeps its width while it fits, the range takes the
    // rest, elided.
    const auto &last = *std::prev(std::end(steps));
    place(last[0], last[1], qMin(offset->form_width(last[1]), width()));
}

void StatusReadouts::place(int selection_form, int offset_form, int offset_width)
{
    const int height = this->height();
    offset->setGeometry(width() - offset_width, 0, offset_width, height);
    selection->setGeometry(0, 0, qMax(0, width() - offset_width - spacing()), height);
    selection->show_form(selection_form);
    offset->show_form(offset_form);
}
