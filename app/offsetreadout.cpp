#include "offsetreadout.h"

#include "hexwidget.h"
#include "readouttext.h"
#include "txtdisplaywidget.h"

#include <QHoverEvent>

OffsetReadout::OffsetReadout(HexWidget *hex_widget, TxtDisplayWidget *txt_display, QWidget *parent)
    : ReadoutLabel(parent), hex_widget(hex_widget), txt_display(txt_display)
{
    setObjectName("offset_label");
    const QList<QWidget *> views = {hex_widget, txt_display};
    for (QWidget *view : views) {
        view->setAttribute(Qt::WA_Hover);
        view->installEventFilter(this);
    }
    connect(hex_widget, SIGNAL(updating()), this, SLOT(show_offset()));
}

bool OffsetReadout::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hovered = watched;
        pointer = static_cast<QHoverEvent *>(event)->pos();
        show_offset();
        break;
    case QEvent::HoverLeave:
        hovered = nullptr;
        show_offset();
        break;
    case QEvent::Resize:
        // A new layout may bring another byte under the pointer; the view lays itself out
        // only after this filter has seen the event.
        QMetaObject::invokeMethod(this, "show_offset", Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return ReadoutLabel::eventFilter(watched, event);
}

qint64 OffsetReadout::offset_under_pointer() const
{
    if (hovered == hex_widget)
        return hex_widget->offset_at(pointer);
    if (hovered == txt_display)
        return txt_display->offset_at(pointer);
    return -1;
}

void OffsetReadout::show_offset()
{
    const qint64 offset = offset_under_pointer();
    if (offset < 0) {
        set_forms({});
        return;
    }
    const QString both = hex_and_decimal(quint64(offset));
    set_forms({tr("Offset: %1").arg(both), both, hex_offset(quint64(offset))});
}
