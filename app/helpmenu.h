#ifndef HELPMENU_H
#define HELPMENU_H

#include <QObject>
#include <QUrl>

class QMainWindow;
class QMenu;
class QMessageBox;
class ShortcutsDialog;

// The "&Help" menu: Keyboard Shortcuts, The Structure Language and About Kestrix. Its
// windows are built when first asked for.
class HelpMenu : public QObject
{
    Q_OBJECT

public:
    // window owns this object, the menu and the windows.
    explicit HelpMenu(QMainWindow *window);

    // The language guide: the installed one beside the program's prefix, else the one of the
    // source tree it was built from; empty when neither exists.
    static QUrl guide_url();
    // Version, licence and the Qt versions, as About Kestrix shows them.
    static QString about_text();

    QMenu *menu;

public slots:
    void show_shortcuts();
    void show_guide();
    void show_about();

private:
    QMainWindow *window;
    ShortcutsDialog *shortcuts = nullptr;
    QMessageBox *about = nullptr;
};

#endif
