#ifndef DIALOGMESSAGE_H
#define DIALOGMESSAGE_H

class QDialog;
class QLabel;
class QString;

// Shows message on a dialog's message line, which takes no room while it is empty. A
// message wraps, and the dialog takes the height that shows all of its lines.
void show_dialog_message(QDialog *dialog, QLabel *line, const QString &message);

#endif
