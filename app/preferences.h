#ifndef PREFERENCES_H
#define PREFERENCES_H

#include <QDialog>

class HexWidget;

namespace Ui {
class Preferences;
}

class Preferences : public QDialog
{
    Q_OBJECT

public:
    explicit Preferences(HexWidget *hex_widget);
    ~Preferences() override;

    int bytes_per_column() const;
    int fontsize() const;
    int max_recently_open() const;
    bool display_textview() const;
    void set_max_recently_open(int limit);

signals:
    void preferences_changed();

public slots:
    void save_preferences();

private:
    Ui::Preferences *ui;
};

#endif
