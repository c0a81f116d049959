#ifndef MESSAGEBOXCATCHER_H
#define MESSAGEBOXCATCHER_H

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Waits for the next modal message box, remembers its title and text and closes it, so a
// test that triggers a box never hangs on it.
class MessageBoxCatcher : public QObject
{
public:
    MessageBoxCatcher() { poll(); }

    QString title;
    QString text;
    bool caught = false;

private:
    void poll()
    {
        QTimer::singleShot(10, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return poll();
            title = box->windowTitle();
            text = box->text();
            caught = true;
            box->done(QMessageBox::Ok);
        });
    }
};

// The message boxes on screen that nothing waits for: the modeless ones the editor and
// the window show.
inline QList<QMessageBox *> shown_boxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

#endif
