#include "finddialog.h"
#include "ui_finddialog.h"

#include "dialogmessage.h"

FindDialog::FindDialog(QWidget *parent) : QDialog(parent), ui(new Ui::FindDialog)
{
    ui->setupUi(this);
    show_message(QString());
    connect(ui->next_button, &QPushButton::clicked, this, [this] { emit find_requested(false); });
    connect(ui->previous_button, &QPushButton::clicked, this,
            [this] { emit find_requested(true); });
    connect(ui->cancel_button, &QPushButton::clicked, this, &FindDialog::cancel_requested);
}

FindDialog::~FindDialog()
{
    delete ui;
}

void FindDialog::ask()
{
    ui->pattern_edit->selectAll();
    ui->pattern_edit->setFocus();
    show();
    raise();
    activateWindow();
}

QString FindDialog::text() const
{
    return ui->pattern_edit->text();
}

bool FindDialog::hex() const
{
    return ui->hex_checkbox->isChecked();
}

bool FindDialog::match_case() const
{
    return ui->case_checkbox->isChecked();
}

QString FindDialog::message() const
{
    return ui->message_label->text();
}

void FindDialog::show_message(const QString &message)
{
    show_dialog_message(this, ui->message_label, message);
}

void FindDialog::set_searching(bool running)
{
    searching = running;
    ui->next_button->setEnabled(!running);
    ui->previous_button->setEnabled(!running);
    ui->cancel_button->setEnabled(running);
}

void FindDialog::reject()
{
    if (searching)
        emit cancel_requested();
    else
        QDialog::reject();
}
