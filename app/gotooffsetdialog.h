#ifndef GOTOOFFSETDIALOG_H
#define GOTOOFFSETDIALOG_H

#include <QDialog>

namespace Ui {
class GoToOffsetDialog;
}

// Asks for an offset of the open file, typed in hexadecimal with 0x or in decimal. What is
// no offset of the file is refused with a message in the dialog, which then stays open.
class GoToOffsetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GoToOffsetDialog(QWidget *parent);
    ~GoToOffsetDialog() override;

    // Shows the dialog for a file of file_size bytes, with the last text selected.
    void ask(qint64 file_size);

    // Reads text as an offset below file_size into *offset. Returns the message that
    // refuses it, or an empty string when *offset was set.
    static QString parse_offset(const QString &text, qint64 file_size, qint64 *offset);

signals:
    void offset_chosen(qint64 offset);

public slots:
    void accept() override;

private:
    void show_message(const QString &message);

    Ui::GoToOffsetDialog *ui;
    qint64 file_size = 0;
};

#endif
