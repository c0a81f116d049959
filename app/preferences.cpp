#include "preferences.h"
#include "ui_preferences.h"

#include "hexwidget.h"

Preferences::Preferences(HexWidget *hex_widget) : QDialog(hex_widget), ui(new Ui::Preferences)
{
    ui->setupUi(this);
    ui->bytes_per_column_spinbox->setValue(hex_widget->bytes_per_column);
    ui->fontsize_spinbox->setValue(hex_widget->font().pointSize());
    ui->display_textview_checkbox->setChecked(hex_widget->display_textview);
    // After the form's own accept(): on OK the dialog hides first, then announces the change.
    connect(ui->buttonBox, SIGNAL(accepted()), this, SLOT(save_preferences()));
}

Preferences::~Preferences()
{
    delete ui;
}

int Preferences::bytes_per_column() const
{
    return ui->bytes_per_column_spinbox->value();
}

int Preferences::fontsize() const
{
    return ui->fontsize_spinbox->value();
}

int Preferences::max_recently_open() const
{
    return ui->max_recently_open_spinbox->value();
}

bool Preferences::display_textview() const
{
    return ui->display_textview_checkbox->isChecked();
}

void Preferences::set_max_recently_open(int limit)
{
    ui->max_recently_open_spinbox->setValue(limit);
}

void Preferences::save_preferences()
{
    emit preferences_changed();
}
