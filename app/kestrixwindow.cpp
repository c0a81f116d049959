#include "kestrixwindow.h"
#include "ui_kestrixwindow.h"

#include "hexwidget.h"
#include "txtdisplaywidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

KestrixWindow::KestrixWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::KestrixWindow)
{
    central_widget = new QWidget(this);
    hbox_layout = new QHBoxLayout(central_widget);
    ui->setupUi(this);

    hex_widget = new HexWidget(central_widget);
    QSizePolicy hex_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hex_policy.setHorizontalStretch(3);
    hex_widget->setSizePolicy(hex_policy);
    hbox_layout->addWidget(hex_widget);

    txt_display = new TxtDisplayWidget(central_widget);
    QSizePolicy text_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    text_policy.setHorizontalStretch(1);
    txt_display->setSizePolicy(text_policy);
    hbox_layout->addWidget(txt_display);
    hex_widget->set_text_display(txt_display);

    scroll_bar = new QScrollBar(central_widget);
    hbox_layout->addWidget(scroll_bar);
    scroll_bar->setRange(0, 0);
    scroll_bar->setTracking(true);
    hex_widget->set_scroll_bar(scroll_bar);

    setCentralWidget(central_widget);

    selection_label = new QLabel(this);
    selection_label->setObjectName("selection_label");
    statusBar()->addPermanentWidget(selection_label);
    connect(hex_widget, SIGNAL(updating()), this, SLOT(show_selection()));
}

KestrixWindow::~KestrixWindow()
{
    delete ui;
}

void KestrixWindow::open_file(const QString &path)
{
    file_open = hex_widget->load_file(path);
}

static QString hex_offset(quint64 offset)
{
    return "0x" + QString::number(offset, 16).toUpper();
}

void KestrixWindow::show_selection()
{
    const ByteRange *selection = hex_widget->selection;
    if (!selection->active || selection->first() >= selection->size) {
        selection_label->clear();
        return;
    }
    // Only bytes inside the file are marked, so the label counts only those.
    const quint64 last = qMin(selection->last(), selection->size - 1);
    const quint64 length = last - selection->first() + 1;
    selection_label->setText(tr("Selection: %1-%2 (%3)")
                                 .arg(hex_offset(selection->first()), hex_offset(last),
                                      length == 1 ? tr("1 byte") : tr("%1 bytes").arg(length)));
}
