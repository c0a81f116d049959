#ifndef WINDOWFIXTURE_H
#define WINDOWFIXTURE_H

#include "gotooffsetdialog.h"
#include "hexwidget.h"
#include "kestrixwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

// The main window, shown and active so that its shortcuts work, with a file open.
class Window
{
public:
    explicit Window(const QString &path)
    {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.open_file(path);
        QVERIFY(hex->file);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
    }

    // Moves the real pointer to pos in widget, as the window system reports it.
    void point_at(QWidget *widget, const QPoint &pos)
    {
        QTest::mouseMove(window.windowHandle(), widget->mapTo(&window, pos));
    }

    QString offset_label() const
    {
        return window.statusBar()->findChild<QLabel *>("offset_label")->text();
    }

    // Goes to offset text through Ctrl+G and Enter; true when the dialog took it.
    bool go_to(const QString &text)
    {
        press(Qt::Key_G, Qt::ControlModifier);
        auto *dialog = window.findChild<GoToOffsetDialog *>();
        if (!dialog || !dialog->isVisible())
            return false;
        auto *edit = dialog->findChild<QLineEdit *>("offset_edit");
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        return !dialog->isVisible();
    }

    QString selection_label() const
    {
        return window.statusBar()->findChild<QLabel *>("selection_label")->text();
    }

    QString place() const
    {
        return QString("page at %1, %2 %3-%4")
            .arg(hex->view_start)
            .arg(hex->selection->active ? "selected" : "no selection")
            .arg(hex->selection->first())
            .arg(hex->selection->last());
    }

    KestrixWindow window;
    HexWidget *hex = window.hex_widget;
};

#endif
