#include "finddialog.h"
#include "hexwidget.h"
#include "kestrixwindow.h"
#include "pagejump.h"
#include "searchjob.h"
#include "testsettings.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QThreadPool>
#include <QtTest>

namespace {
const qint64 mib = qint64(1) << 20;
const QByteArray needle = "NEEDLE";
} // namespace

// Find in the window, driven by its keys and its dialog as a user does.
class TestFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void find_data();
    void find();
    void f3_repeats_the_last_pattern();
    void marker_in_a_big_random_file();
    void cancel_data();
    void cancel();
    void changed_file_message_stands_alone();
    void message_line_takes_room_only_for_a_message();

private:
    QString write(const QString &name, const QByteArray &content);
    QString write_repeated(const QString &name, const QByteArray &content, int times);

    QTemporaryDir dir;
};

// The main window with a file open, and the Find dialog's parts.
class FindWindow : public Window
{
public:
    using Window::Window;

    // Opens the dialog with Ctrl+F and types text into it.
    void type(const QString &text, bool hex_bytes = false)
    {
        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog() && dialog()->isVisible());
        edit()->clear();
        QTest::keyClicks(edit(), text);
        dialog()->findChild<QCheckBox *>("hex_checkbox")->setChecked(hex_bytes);
    }

    // Presses Enter (Find Next) or Find Previous, and waits for the end of the search.
    void find(bool backward)
    {
        QSignalSpy finished(job(), &SearchJob::finished);
        if (backward)
            QTest::mouseClick(dialog()->findChild<QPushButton *>("previous_button"),
                              Qt::LeftButton);
        else
            QTest::keyClick(edit(), Qt::Key_Return);
        if (dialog()->message().isEmpty() || job()->running())
            QTRY_COMPARE(finished.count(), 1);
    }

    FindDialog *dialog() const { return window.findChild<FindDialog *>(); }
    QLineEdit *edit() const { return dialog()->findChild<QLineEdit *>("pattern_edit"); }
    SearchJob *job() const { return window.findChild<SearchJob *>(); }
    qint64 selected() const
    {
        return hex->selection->active ? qint64(hex->selection->first()) : -1;
    }
};

void TestFind::initTestCase()
{
    isolate_settings();
    QVERIFY(dir.isValid());
}

void TestFind::init()
{
    clear_settings();
}

QString TestFind::write(const QString &name, const QByteArray &content)
{
    return write_repeated(name, content, 1);
}

QString TestFind::write_repeated(const QString &name, const QByteArray &content, int times)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i < times; ++i) {
        if (file.write(content) != content.size())
            return QString();
    }
    return path;
}

void TestFind::find_data()
{
    QTest::addColumn<qint64>("page_start");
    // The selected byte before the search, or -1.
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex_bytes");
    QTest::addColumn<bool>("backward");
    // The first byte selected after, or -1 where the selection stays as it was.
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("message");

    // The file has NEEDLE at 0x100 and at 0x80000.
    const QString end_wrap = "Reached the end of the file and went on from the start.";
    const QString start_wrap = "Reached the start of the file and went on from the end.";
    QTest::newRow("from the page's first byte")
        << 0ll << -1ll << "NEEDLE" << false << false << 0x100ll << "";
    QTest::newRow("a hit at the page's first byte")
        << 0x100ll << -1ll << "NEEDLE" << false << false << 0x100ll << "";
    QTest::newRow("after the selection's first byte")
        << 0ll << 0x100ll << "NEEDLE" << false << false << 0x80000ll << "";
    QTest::newRow("hex bytes") << 0ll << 0x100ll << "4E 45 45 44 4C 45" << true << false
                               << 0x80000ll << "";
    QTest::newRow("past the end, wraps")
        << 0ll << 0x80000ll << "NEEDLE" << false << false << 0x100ll << end_wrap;
    QTest::newRow("previous, before the selection")
        << 0ll << 0x80000ll << "NEEDLE" << false << true << 0x100ll << "";
    QTest::newRow("previous, before the page")
        << 0x80010ll << -1ll << "NEEDLE" << false << true << 0x80000ll << "";
    QTest::newRow("previous, past the start, wraps")
        << 0ll << 0x100ll << "NEEDLE" << false << true << 0x80000ll << start_wrap;
    QTest::newRow("not found") << 0x1000ll << 0x2000ll << "NEEDLES" << false << false << -1ll
                               << "Not found";
    QTest::newRow("no pattern")
        << 0x1000ll << 0x2000ll << "4E 4G" << true << false << -1ll
        << "\"G\" is not a hex digit: type byte pairs such as 4E 45 45 44 or 4e454544.";
}

void TestFind::find()
{
    QFETCH(qint64, page_start);
    QFETCH(qint64, selected);
    QFETCH(QString, text);
    QFETCH(bool, hex_bytes);
    QFETCH(bool, backward);
    QFETCH(qint64, expected);
    QFETCH(QString, message);

    QByteArray content(mib, '.');
    content.replace(0x100, needle.size(), needle);
    content.replace(0x80000, needle.size(), needle);
    FindWindow w(write("file", content));
    w.hex->scroll_to(page_start);
    if (selected >= 0)
        w.hex->select_bytes(selected, selected);
    const qint64 view_start = w.hex->view_start;

    w.type(text, hex_bytes);
    w.find(backward);
    QCOMPARE(w.dialog()->message(), message);
    if (expected < 0) {
        QCOMPARE(w.selected(), selected);
        QCOMPARE(w.hex->view_start, view_start);
        return;
    }
    QCOMPARE(w.selected(), expected);
    QCOMPARE(qint64(w.hex->selection->last()), expected + needle.size() - 1);
    QVERIFY(on_page(w.hex, expected));
    QVERIFY(w.dialog()->isVisible());
}

void TestFind::f3_repeats_the_last_pattern()
{
    QByteArray content(mib, '.');
    for (qint64 offset : {0x10, 0x20, 0x30})
        content.replace(int(offset), needle.size(), needle);
    FindWindow w(write("three", content));
    QSignalSpy finished(w.window.findChild<SearchJob *>(), &SearchJob::finished);

    // With no pattern yet, F3 asks for one.
    w.press(Qt::Key_F3);
    QVERIFY(w.dialog() && w.dialog()->isVisible());
    w.type("NEEDLE");
    w.find(false);
    QCOMPARE(w.selected(), 0x10);
    // In the dialog as in the window.
    QTest::keyClick(w.dialog(), Qt::Key_F3);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(w.selected(), 0x20);
    QTest::keyClick(w.dialog(), Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(w.selected(), 0x10);
    w.dialog()->reject();
    QVERIFY(!w.dialog()->isVisible());
    // The offscreen platform gives the focus back to no window by itself.
    w.window.windowHandle()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), w.window.windowHandle());

    w.press(Qt::Key_F3);
    QTRY_COMPARE(finished.count(), 4);
    QCOMPARE(w.selected(), 0x20);
    w.press(Qt::Key_F3);
    QTRY_COMPARE(finished.count(), 5);
    QCOMPARE(w.selected(), 0x30);
    w.press(Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(finished.count(), 6);
    QCOMPARE(w.selected(), 0x20);
    // A wrap with the dialog closed is told in the status bar.
    w.press(Qt::Key_F3);
    QTRY_COMPARE(finished.count(), 7);
    w.press(Qt::Key_F3);
    QTRY_COMPARE(finished.count(), 8);
    QCOMPARE(w.selected(), 0x10);
    QCOMPARE(w.window.statusBar()->currentMessage(),
             QString("Reached the end of the file and went on from the start."));
    QVERIFY(!w.dialog()->isVisible());
}

// Ctrl+F, the marker, Enter: the marker's bytes are selected and on the page.
void TestFind::marker_in_a_big_random_file()
{
    QByteArray content(50 * mib, Qt::Uninitialized);
    QRandomGenerator random(20);
    random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    const qint64 offset = 0x2A3B5C7;
    content.replace(int(offset), 11, "NEEDLE-7f3a");
    FindWindow w(write("random", content));

    w.type("NEEDLE-7f3a");
    w.find(false);
    QCOMPARE(w.selection_label(), QString("Selection: 0x2A3B5C7-0x2A3B5D1 (11 bytes)"));
    QVERIFY(on_page(w.hex, offset));
    QVERIFY(on_page(w.hex, offset + 10));
    QCOMPARE(w.hex->view_start, offset - offset % w.hex->bytes_per_row());
}

void TestFind::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("backward");
    // The dialog's message after the stop: none once the file or the window went.
    QTest::addColumn<QString>("message");

    const QString cancelled = "Search cancelled.";
    for (bool backward : {false, true}) {
        const char *direction = backward ? "backward, 3,000 A in 4 MiB of A" : "forward, 1 GiB";
        QTest::addRow("Esc, %s", direction) << "Esc" << backward << cancelled;
        QTest::addRow("Cancel, %s", direction) << "Cancel" << backward << cancelled;
        QTest::addRow("File > New, %s", direction) << "File > New" << backward << QString();
        QTest::addRow("another file, %s", direction) << "another file" << backward << QString();
        QTest::addRow("window closed, %s", direction) << "window closed" << backward << QString();
    }
}

// A search stopped at once, even one whose worker would find a hit in a moment: it selects
// nothing, tells of no wrap, and its late result is dropped.
void TestFind::cancel()
{
    QFETCH(QString, how);
    QFETCH(bool, backward);
    QFETCH(QString, message);
    // Forward: large enough that a search outlasts any delay of a loaded machine between its
    // start and the cancel. Backward: a hit at every place, once costly to find.
    static const QString big = write_repeated("big", QByteArray(64 * mib, '.'), 16);
    static const QString runs = write("runs", QByteArray(4 * mib, 'A'));
    FindWindow w(backward ? runs : big);
    QSignalSpy finished(w.job(), &SearchJob::finished);
    w.type(backward ? QString(3000, 'A') : QString("NEEDLE"));
    if (backward)
        QTest::mouseClick(w.dialog()->findChild<QPushButton *>("previous_button"),
                          Qt::LeftButton);
    else
        QTest::keyClick(w.edit(), Qt::Key_Return);
    QVERIFY(w.job()->running());
    if (how == "Esc")
        QTest::keyClick(w.dialog(), Qt::Key_Escape);
    else if (how == "Cancel")
        QTest::mouseClick(w.dialog()->findChild<QPushButton *>("cancel_button"), Qt::LeftButton);
    else if (how == "File > New")
        w.window.findChild<QAction *>("action_New")->trigger();
    else if (how == "another file")
        w.window.open_file(write("other", "other"));
    else
        w.window.close();
    QVERIFY(!w.job()->running());
    QCOMPARE(finished.count(), message.isEmpty() ? 0 : 1);
    if (!finished.isEmpty())
        QCOMPARE(finished[0][0].value<SearchWorker::Result>().outcome,
                 SearchWorker::Outcome::cancelled);
    // The test may wait for the worker; the window never does.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(20);
    QCOMPARE(finished.count(), message.isEmpty() ? 0 : 1);
    QCOMPARE(w.selected(), -1);
    QCOMPARE(w.dialog()->message(), message);
    QVERIFY(w.window.statusBar()->currentMessage().isEmpty());
    // Esc and Cancel stop the search, not the dialog.
    QVERIFY(w.dialog()->isVisible() || how == "window closed");
}

// The worker found the pattern, then the file changed before the hit was shown: the wrap
// the search made is not told, and nothing is selected.
void TestFind::changed_file_message_stands_alone()
{
    QByteArray content(mib, '.');
    content.replace(int(mib / 2), needle.size(), needle);
    const QString path = write("changing", content);
    FindWindow w(path);
    QSignalSpy finished(w.job(), &SearchJob::finished);
    w.type("NEEDLE");
    // Backward from the first page wraps to the end to find it.
    QTest::mouseClick(w.dialog()->findChild<QPushButton *>("previous_button"), Qt::LeftButton);
    QThreadPool::globalInstance()->waitForDone();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(mib / 2));
    QCOMPARE(file.write("needle"), 6);
    file.close();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].value<SearchWorker::Result>().wrapped, true);
    QCOMPARE(w.dialog()->message(),
             QString("The file changed while it was searched: search again."));
    QCOMPARE(w.selected(), -1);
}

void TestFind::message_line_takes_room_only_for_a_message()
{
    FindDialog dialog(nullptr);
    dialog.ask();
    auto *line = dialog.findChild<QLabel *>("message_label");
    QVERIFY(!line->isVisible());
    const int empty_height = dialog.height();
    dialog.show_message("\"<b>\" is not a hex digit");
    QVERIFY(line->isVisible());
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY(dialog.height() > empty_height);
    dialog.show_message(QString());
    QVERIFY(!line->isVisible());
    QCOMPARE(dialog.height(), empty_height);
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
