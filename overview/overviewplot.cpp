#include "overviewplot.h"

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
    const qint64 index = qint64(qBound(0, y, height() - 1)) * blocks.count / qMax(height(), 1);
    return int(index);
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
        return QColor(255, 255, 255);
    case ByteCounts::text:
        return QColor(60, 200, 60);
    case ByteCounts::other:
        break;
    }
    return QColor(120, 120, 120);
}

void OverviewPlot::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    const int first = block_at(event->rect().top());
    const int last = block_at(event->rect().bottom());
    for (int index = qMax(first, 0); index <= last; ++index) {
        const BlockFigures &figures = done[size_t(index)];
        if (figures.index < 0)
            continue;
        const QRect area = band(index);
        painter.fillRect(area, entropy_colour(figures.entropy));
        const QRect strip(0, area.top(), strip_width, area.height());
        painter.fillRect(strip, Qt::black);
        painter.fillRect(strip, QBrush(kind_colour(figures.kind),
                                       figures.sampled ? Qt::Dense4Pattern : Qt::SolidPattern));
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
    if (event->button() == Qt::LeftButton && blocks.count > 0)
        emit block_chosen(block_at(event->pos().y()));
}

void OverviewPlot::mouseMoveEvent(QMouseEvent *event)
{
    const int index = block_at(event->pos().y());
    if ((event->buttons() & Qt::LeftButton) && index >= 0)
        emit block_chosen(index);
    emit block_hovered(index);
}

void OverviewPlot::leaveEvent(QEvent *)
{
    emit block_hovered(-1);
}
