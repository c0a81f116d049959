#include "kestrixwindow.h"
#include "ui_kestrixwindow.h"

#include "hexwidget.h"
#include "txtdisplaywidget.h"

#include <QHBoxLayout>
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
}

KestrixWindow::~KestrixWindow()
{
    delete ui;
}

void KestrixWindow::open_file(const QString &path)
{
    file_open = hex_widget->load_file(path);
}
