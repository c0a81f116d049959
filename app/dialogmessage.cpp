#include "dialogmessage.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>

void show_dialog_message(QDialog *dialog, QLabel *line, const QString &message)
{
    line->setText(message);
    line->setVisible(!message.isEmpty());
    dialog->layout()->activate();
    dialog->resize(dialog->width(), dialog->layout()->totalHeightForWidth(dialog->width()));
}
