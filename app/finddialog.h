#ifndef FINDDIALOG_H
#define FINDDIALOG_H

#include <QDialog>

namespace Ui {
class FindDialog;
}

// Asks what to find, as text or as hex bytes, and shows how a search went. Modeless: the
// view scrolls while it is open. Esc stops a running search, and closes the dialog otherwise.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindDialog(QWidget *parent);
    ~FindDialog() override;

    // Shows the dialog with its text selected, ready for a new pattern.
    void ask();
    QString text() const;
    bool hex() const;
    bool match_case() const;
    QString message() const;
    void show_message(const QString &message);
    // While a search runs, only Cancel (and Esc) act.
    void set_searching(bool searching);

signals:
    void find_requested(bool backward);
    void cancel_requested();

public slots:
    void reject() override;

private:
    Ui::FindDialog *ui;
    bool searching = false;
};

#endif
