#ifndef NAVIGATOR_H
#define NAVIGATOR_H

#include <QObject>

class GoToOffsetDialog;
class HexWidget;
class QKeySequence;
class QString;
class QWidget;

// Moving through the file: Go to Offset, which the Go menu's action asks for, and the
// window's keys Page Up and Page Down, Ctrl+Home and Ctrl+End, shortcuts in no menu, so the
// hex view still takes no focus.
class Navigator : public QObject
{
    Q_OBJECT

public:
    // Both must outlive this object; the window becomes its parent.
    Navigator(QWidget *window, HexWidget *hex_widget);

public slots:
    // Asks for an offset while a file is open.
    void ask_offset();
    // Brings the offset's row to the top of the page and selects its byte.
    void go_to(qint64 offset);
    void page_up();
    void page_down();
    void first_page();
    void last_page();

private:
    void add_shortcut(const QKeySequence &keys, const QString &what, const char *slot);

    QWidget *window;
    HexWidget *hex_widget;
    GoToOffsetDialog *dialog = nullptr;
};

#endif
