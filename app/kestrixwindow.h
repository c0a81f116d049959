#ifndef KESTRIXWINDOW_H
#define KESTRIXWINDOW_H

#include <QMainWindow>
#include <QStringList>

class HexWidget;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QScrollBar;
class TxtDisplayWidget;

namespace Ui {
class KestrixWindow;
}

class KestrixWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit KestrixWindow(QWidget *parent = nullptr);
    ~KestrixWindow() override;

    HexWidget *hex_widget;

public slots:
    void open_file(const QString &path);
    void show_selection();

private:
    Ui::KestrixWindow *ui;
    TxtDisplayWidget *txt_display;
    QScrollBar *scroll_bar;
    QWidget *central_widget;
    QHBoxLayout *hbox_layout;
    bool file_open = false;
    QLabel *selection_label;
};

#endif
