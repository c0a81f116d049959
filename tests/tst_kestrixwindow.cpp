#include "hexwidget.h"
#include "kestrixwindow.h"
#include "testsettings.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

class TestKestrixWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void title_and_menu_bar();
    void menus_data();
    void menus();
    void starts_with_empty_view();
    void status_bar_shows_selection();
};

void TestKestrixWindow::initTestCase()
{
    isolate_settings();
}

void TestKestrixWindow::init()
{
    clear_settings();
}

void TestKestrixWindow::title_and_menu_bar()
{
    KestrixWindow window;
    QCOMPARE(window.windowTitle(), QString("Kestrix v1.0"));
    QCOMPARE(window.objectName(), QString("KestrixWindow"));
    QStringList titles;
    for (QAction *action : window.menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Tools"}));
    QCOMPARE(window.statusBar()->objectName(), QString("statusBar"));
}

void TestKestrixWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");

    // Each entry reads object name|text|shortcut|enabled; "-" is a separator.
    QTest::newRow("File") << "menu_File"
                          << QStringList{"action_New|&New|Ctrl+N|on",
                                         "action_Open|&Open|Ctrl+O|on",
                                         "|Open Recent||on",
                                         "-",
                                         "action_Save|&Save|Ctrl+S|off",
                                         "action_SaveAs|Save &as|Ctrl+Shift+S|off"};
    QTest::newRow("Edit") << "menu_Edit"
                          << QStringList{"action_Undo|&Undo|Ctrl+Z|off",
                                         "action_Redo|Re&do|Ctrl+Shift+Z|off",
                                         "-",
                                         "action_Cut|Cu&t|Ctrl+X|off",
                                         "action_Copy|&Copy|Ctrl+C|off",
                                         "action_Paste|&Paste|Ctrl+V|off",
                                         "action_SelectAll|&Select All|Ctrl+A|off",
                                         "-",
                                         "action_Find|&Find|Ctrl+F|off",
                                         "action_Replace|&Replace|Ctrl+Shift+F|off",
                                         "-",
                                         "action_Preferences|&Preferences|Ctrl+P|on"};
    QTest::newRow("Tools") << "menuTools"
                           << QStringList{"action_Struct_Editor|&Struct Editor|Ctrl+E|on"};
}

void TestKestrixWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);

    KestrixWindow window;
    QStringList actual;
    for (QAction *action : window.findChild<QMenu *>(menu)->actions()) {
        if (action->isSeparator())
            actual << "-";
        else
            actual << QStringList{action->objectName(), action->text(),
                                  action->shortcut().toString(), action->isEnabled() ? "on" : "off"}
                          .join('|');
    }
    QCOMPARE(actual, entries);
    auto *recent = window.findChild<QMenu *>("menuOpen_Recent");
    QVERIFY(recent->isEnabled());
    QVERIFY(recent->actions().isEmpty());
}

void TestKestrixWindow::starts_with_empty_view()
{
    KestrixWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.hex_widget->file);
    QVERIFY(window.hex_widget->visible_bytes.isEmpty());
    QCOMPARE(window.hex_widget->column_text(0), QString("  "));
}

void TestKestrixWindow::status_bar_shows_selection()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("data"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
    file.close();

    KestrixWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_file(file.fileName());
    auto *label = window.statusBar()->findChild<QLabel *>("selection_label");
    QVERIFY(label->text().isEmpty());

    HexWidget *hex = window.hex_widget;
    hex->selection->start = 0x1F;
    hex->selection->end = 0x10;
    hex->selection->active = true;
    hex->update();
    QCOMPARE(label->text(), QString("Selection: 0x10-0x1F (16 bytes)"));
    window.statusBar()->showMessage("File saved", 2000);
    QVERIFY(label->isVisible());

    QTest::mouseClick(hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(label->text().isEmpty());
}

QTEST_MAIN(TestKestrixWindow)
#include "tst_kestrixwindow.moc"
