#include "readoutlabel.h"

#include <QPainter>
#include <QtMath>

ReadoutLabel::ReadoutLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ReadoutLabel::set_forms(const QStringList &new_forms)
{
    if (new_forms == forms)
        return;
    forms = new_forms;
    setText(forms.value(0));
    updateGeometry();
    emit forms_changed();
}

int ReadoutLabel::form_width(int i) const
{
    if (i < 0 || i >= forms.size())
        return 0;
    // Rounded up: the eliding measures in fractions of a pixel, and a form given its
    // rounded-down width would lose its last character.
    const QMargins margins = contentsMargins();
    return qCeil(QFontMetricsF(font()).horizontalAdvance(forms.at(i))) + margins.left() +
           margins.right();
}

void ReadoutLabel::show_form(int i)
{
    const QString form = forms.value(qBound(0, i, forms.size() - 1));
    shown = fontMetrics().elidedText(form, Qt::ElideRight, contentsRect().width());
    update();
}

QSize ReadoutLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(form_width(0), fontMetrics().height() + margins.top() + margins.bottom());
}

// The window's minimum width must not follow the readouts: a long value would widen it, and
// the grid would take other bytes under the pointer.
QSize ReadoutLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ReadoutLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), shown);
}
