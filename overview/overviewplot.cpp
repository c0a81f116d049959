#include "overviewplot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
// From black for no information through blue, teal and yellow to red for random bytes.
const QColor entropy_stops[] = {QColor(0, 0, 0), QColor(20, 40, 170), QColor(0, 160, 160),
                                QColor(235, 200, 0), QColor(220, 20, 20)};
} // namespace

OverviewPlot::OverviewPlot(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(120, 256);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void OverviewPlot::start(const BlockLayout &layout)
{
    blocks = layout;
    done.assign(size_t(layout.count), BlockFigures());
    update();
}

void OverviewPlot::add_block(const BlockFigures &figures)
{
    if (figures.index < 0 || figures.index >= blocks.count)
        return;
    done[size_t(figures.index)] = figures;
    update(band(figures.index));
}

void OverviewPlot::set_page(Offset first, Offset last)
{
    if (first == page_first && last == page_last)
        return;
    page_first = first;
    page_last = last;
    update();
}

int OverviewPlot::block_at(int y) const
{
    if (blocks.count == 0)
        return -1;
    const qint64 rows = qMax(height(), 1);
    const qint64 row = qBound(0, y, int(rows) - 1);
    const int first = int(row * blocks.count / rows);
    const int last = int(qMax<qint64>((row + 1) * blocks.count - 1, 0) / rows);
    // With more blocks than rows, the row shows its most varied block, so that a little data
    // amid zeros is not painted over by its neighbours.
    int shown = first;
    for (int index = first + 1; index <= last; ++index) {
        if (outranks(done[size_t(index)], done[size_t(shown)]))
            shown = index;
    }
    return shown;
}

bool OverviewPlot::outranks(const BlockFigures &a, const BlockFigures &b)
{
    if (a.index < 0 || b.index < 0)
        return b.index < 0 && a.index >= 0;
    if (a.entropy != b.entropy)
        return a.entropy > b.entropy;
    return a.kind != ByteCounts::zero && b.kind == ByteCounts::zero;
}

QRect OverviewPlot::band(int index) const
{
    const int top = int(qint64(index) * height() / qMax(blocks.count, 1));
    const int bottom = int(qint64(index + 1) * height() / qMax(blocks.count, 1));
    return QRect(0, top, width(), qMax(bottom - top, 1));
}

int OverviewPlot::y_of(Offset offset) const
{
    return int(double(offset) / double(qMax<Offset>(blocks.file_size, 1)) * height());
}

QColor OverviewPlot::entropy_colour(double entropy)
{
    const double place = qBound(0.0, entropy, 8.0) / 2;
    const int low = qMin(int(place), 3);
    const double part = place - low;
    const QColor &a = entropy_stops[low], &b = entropy_stops[low + 1];
    return QColor(int(a.red() + (b.red() - a.red()) * part),
                  int(a.green() + (b.green() - a.green()) * part),
                  int(a.blue() + (b.blue() - a.blue()) * part));
}

QColor OverviewPlot::kind_colour(ByteCounts::Kind kind)
{
    switch (kind) {
    case ByteCounts::zero:
        return QColor(70, 70, 70);
    case ByteCounts::text:
        return QColor(60, 210, 60);
    case ByteCounts::other:
        break;
    }
    return QColor(230, 120, 255);
}

void OverviewPlot::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    for (int y = event->rect().top(); y <= event->rect().bottom() && blocks.count > 0; ++y) {
        const BlockFigures &figures = done[size_t(block_at(y))];
        if (figures.index < 0)
            continue;
        painter.fillRect(QRect(0, y, width(), 1), entropy_colour(figures.entropy));
        painter.fillRect(QRect(0, y, strip_width, 1), kind_colour(figures.kind));
        if (figures.sampled)
            painter.fillRect(QRect(strip_width - sample_mark_width, y, sample_mark_width, 1),
                             Qt::white);
    }
    if (page_first < 0 || blocks.count == 0)
        return;
    // Kept inside the plot, so that the first and the last page show their outline whole.
    const int top = qBound(1, y_of(page_first), qMax(height() - 4, 1));
    const int bottom = qBound(top + 3, y_of(page_last + 1), qMax(height() - 1, top + 3));
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(1, top, width() - 2, bottom - top));
}

void OverviewPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || blocks.count <= 0)
        return;
    press_point = event->pos();
    dragged = false;
    emit block_chosen(block_at(event->pos().y()));
}

void OverviewPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || dragged)
        return;
    dragged = true;
    const int index = block_at(event->pos().y());
    if (index >= 0)
        emit block_clicked(index);
}

void OverviewPlot::mouseMoveEvent(QMouseEvent *event)
{
    const int index = block_at(event->pos().y());
    if ((event->pos() - press_point).manhattanLength() >= QApplication::startDragDistance())
        dragged = true;
    if ((event->buttons() & Qt::LeftButton) && index >= 0)
        emit block_chosen(index);
    emit block_hovered(index);
}

void OverviewPlot::leaveEvent(QEvent *)
{
    emit block_hovered(-1);
}
