/*
 * Writes 300,000 seeded random bytes to a temporary file, sets a fixed old modification time, then
 * runs a real KestrixWindow through a session on it: scrolling, drag selection, struct
 * descriptions, a preferences change, File > New and reopening from the recent list. After the
 * window is gone, it checks that the size, modification time and bytes match what was written.
 * Both helpers end with window.grab(), so the window paints the result of each step.
 */
#include "hexwidget.h"
#include "kestrixwindow.h"
#include "structeditor.h"
#include "testsettings.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

// The viewed file is opened for reading and writing, yet nothing may ever change it: a whole
// session with the real window leaves its bytes, its size and its modification time alone.
class TestFileSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whole_session_leaves_file_unchanged();

private:
    bool scroll_and_select(KestrixWindow &window);
    void apply(KestrixWindow &window, const QString &description, const QString &offset);

    QTemporaryDir dir;
};

void TestFileSafety::initTestCase()
{
    isolate_settings();
}

static void move_to(HexWidget *hex, QPoint position)
{
    // Left button held in the buttons state with no press or release, so the widget sees this move
    // as part of a drag.
    QMouseEvent event(QEvent::MouseMove, position, hex->mapToGlobal(position), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hex, &event);
}

// Scrolls by bar and wheel, then drags a selection below the view, where it scrolls on its
// drag timer until the button is up. True when the drag scrolled and left a selection.
bool TestFileSafety::scroll_and_select(KestrixWindow &window)
{
    HexWidget *hex = window.hex_widget;
    auto *bar = window.findChild<QScrollBar *>();
    // From the middle, both wheel directions have room to scroll.
    bar->setValue(bar->maximum() / 2);
    // 120 is one wheel notch: two notches one way, then one back.
    for (int delta : {-120, -120, 120}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(hex->mapToGlobal(QPoint(5, 5))), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(hex, &wheel);
    }

    // 80 pixels under the widget's bottom edge, outside the view.
    const QPoint below(40, hex->height() + 80);
    QTest::mousePress(hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    move_to(hex, QPoint(40, 30));
    move_to(hex, below);
    // The spy is made after the moves, so only scrolling from the drag timer counts; wait returns
    // false if no change comes within a second.
    QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
    const bool drag_scrolled = scrolled.wait(1000);
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier, below);
    window.grab();
    return drag_scrolled && hex->selection->active;
}

void TestFileSafety::apply(KestrixWindow &window, const QString &description, const QString &offset)
{
    auto *editor = window.findChild<StructEditor *>();
    editor->findChild<QTextEdit *>("struct_textedit")->setPlainText(description);
    editor->findChild<QLineEdit *>("start_at")->setText(offset);
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
    window.grab();
}

void TestFileSafety::whole_session_leaves_file_unchanged()
{
    QByteArray bytes(300000, '\0');
    QRandomGenerator random(9);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    const QString path = dir.filePath("precious.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // A fixed time in the past, so any write would move the modification time off it.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();

    {
        KestrixWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.open_file(path);
        QVERIFY(window.hex_widget->file);
        QVERIFY(scroll_and_select(window));

        window.show_struct_editor();
        const QString record = "struct {\nuint(4) magic;\nstring[:magic] name;\n"
                               "struct {\narray[16] bytes;\nint(2) count;\n} inner;\n} head;";
        apply(window, record, "0");
        // 10 bytes before the end of the file, so the description runs past the end.
        apply(window, record, "299990");
        apply(window, record, "0x3");
        // A 1,000,000-byte string at 1000 runs far past the 300,000-byte end.
        apply(window, "struct {\nstring[1000000] tail;\n} all;", "1000");
        QVERIFY(window.hex_widget->highlight_range->active);

        window.show_preferences();
        auto *preferences = window.findChild<QDialog *>("Preferences");
        preferences->findChild<QSpinBox *>("bytes_per_column_spinbox")->setValue(4);
        preferences->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(scroll_and_select(window));

        // Triggering New logs this debug message; the test expects it rather than failing on it.
        QTest::ignoreMessage(QtDebugMsg, "new_file() called");
        window.findChild<QAction *>("action_New")->trigger();
        QVERIFY(!window.hex_widget->file);
        // The first recent entry is the file opened above.
        window.findChild<QMenu *>("menuOpen_Recent")->actions().first()->trigger();
        QCOMPARE(window.hex_widget->file->fileName(), path);
        QVERIFY(scroll_and_select(window));
        apply(window, record, "17");
        QVERIFY(window.close());
    }

    QFileInfo info(path);
    QCOMPARE(info.size(), qint64(bytes.size()));
    QCOMPARE(info.lastModified().toUTC(), old);
    // The same QFile, closed at 91, is reopened to read the bytes back.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == bytes);
}

QTEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
