#include "gotooffsetdialog.h"
#include "hexwidget.h"
#include "kestrixwindow.h"
#include "testsettings.h"
#include "txtdisplaywidget.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

namespace {
const qint64 mib = qint64(1) << 20;
const qint64 gib64 = qint64(64) << 30;
const qint64 tib = qint64(1) << 40;

QString hex(qint64 offset)
{
    return "0x" + QString::number(offset, 16).toUpper();
}

QString offset_text(qint64 offset)
{
    return QString("Offset: %1 (%2)").arg(hex(offset)).arg(offset);
}
} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void go_to_offset_data();
    void go_to_offset();
    void go_to_needs_a_file();
    void page_keys_data();
    void page_keys();
    void offset_under_pointer_data();
    void offset_under_pointer();
    void offset_label_elsewhere();

private:
    QString path_of(const QString &file) const { return dir.filePath(file); }

    QTemporaryDir dir;
};

void TestNavigation::initTestCase()
{
    isolate_settings();
    // Sparse files: their size costs no disk space.
    const QVector<QPair<QString, qint64>> files = {
        {"1 MiB", mib}, {"64 GiB", gib64}, {"1 TiB", tib}, {"short", 100}};
    for (const auto &file : files) {
        QFile sparse(path_of(file.first));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(file.second));
    }
}

void TestNavigation::init()
{
    clear_settings();
}

void TestNavigation::go_to_offset_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // The offset gone to, or -1 where the dialog refuses with the message.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("message");

    const QString not_an_offset = "\"%1\" is not an offset: type it in hexadecimal with 0x, or in "
                                  "decimal.";
    const QString past_end = "%1 lies past the end of the file, whose offsets run from 0x0 to %2.";
    const QVector<QPair<QString, qint64>> sizes = {
        {"1 MiB", mib}, {"64 GiB", gib64}, {"1 TiB", tib}};
    for (const auto &size : sizes) {
        const QString last = hex(size.second - 1);
        const QString end = QString("%1 (%2)").arg(last).arg(size.second - 1);
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(size.first + ", " + name)) << size.first;
        };
        row("0x0") << "0x0" << qint64(0) << "";
        row("0") << "0" << qint64(0) << "";
        row("inside") << "0x2A3B5" << qint64(0x2A3B5) << "";
        row("last byte") << last << size.second - 1 << "";
        row("one past") << QString::number(size.second) << qint64(-1)
                        << past_end.arg(size.second).arg(end);
        row("0x alone") << "0x" << qint64(-1) << not_an_offset.arg("0x");
        row("-1") << "-1" << qint64(-1) << "An offset cannot be negative.";
        row("12abc") << "12abc" << qint64(-1) << not_an_offset.arg("12abc");
        row("above 2^64") << "18446744073709551617" << qint64(-1)
                          << past_end.arg("18446744073709551617").arg(end);
    }
    QTest::newRow("64 GiB, far inside") << "64 GiB"
                                        << "0x2A3B5C7AB" << qint64(0x2A3B5C7AB) << "";
    QTest::newRow("1 TiB, far inside") << "1 TiB"
                                       << "0xFA3B5C7AB1" << qint64(0xFA3B5C7AB1) << "";
}

void TestNavigation::go_to_offset()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QFETCH(QString, message);

    Window w(path_of(file));
    HexWidget *hex = w.hex;
    hex->scroll_to(hex->bytes_per_row() * 7);
    hex->select_bytes(5, 9);
    const QString before = w.place();

    w.press(Qt::Key_G, Qt::ControlModifier);
    auto *dialog = w.window.findChild<GoToOffsetDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    auto *edit = dialog->findChild<QLineEdit *>("offset_edit");
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);

    if (offset < 0) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("message_label")->text(), message);
        QCOMPARE(w.place(), before);
        return;
    }
    QVERIFY(!dialog->isVisible());
    // The offset's row on top, unless the offset lies on the last page.
    const qint64 row_start = offset - offset % hex->bytes_per_row();
    const qint64 page = qMin(row_start, hex->last_page_start());
    QCOMPARE(w.place(), QString("page at %1, selected %2-%2").arg(page).arg(offset));
    QVERIFY(offset - page < qint64(hex->rows) * hex->bytes_per_row());
    QCOMPARE(hex->visible_bytes.size(),
             int(qMin<qint64>(hex->rows * hex->bytes_per_row(), hex->file->size() - page)));
}

void TestNavigation::go_to_needs_a_file()
{
    KestrixWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!window.findChild<GoToOffsetDialog *>());
}

void TestNavigation::page_keys_data()
{
    QTest::addColumn<QString>("file");
    // Places in pages from the file's start; -1 stands for the last page.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");

    const int control = Qt::ControlModifier;
    QTest::newRow("Page Down at the start") << "1 MiB" << 0 << int(Qt::Key_PageDown) << 0 << 1;
    QTest::newRow("Page Up at the start") << "1 MiB" << 0 << int(Qt::Key_PageUp) << 0 << 0;
    QTest::newRow("Page Down in the middle") << "1 MiB" << 10 << int(Qt::Key_PageDown) << 0 << 11;
    QTest::newRow("Page Up in the middle") << "1 MiB" << 10 << int(Qt::Key_PageUp) << 0 << 9;
    QTest::newRow("Page Down at the end") << "1 MiB" << -1 << int(Qt::Key_PageDown) << 0 << -1;
    QTest::newRow("Ctrl+End") << "1 MiB" << 10 << int(Qt::Key_End) << control << -1;
    QTest::newRow("Ctrl+Home") << "1 MiB" << 10 << int(Qt::Key_Home) << control << 0;
    QTest::newRow("1 TiB, Ctrl+End") << "1 TiB" << 0 << int(Qt::Key_End) << control << -1;
    QTest::newRow("1 TiB, Page Up at the end") << "1 TiB" << -1 << int(Qt::Key_PageUp) << 0 << -2;
    QTest::newRow("short, Page Down") << "short" << 0 << int(Qt::Key_PageDown) << 0 << 0;
    QTest::newRow("short, Ctrl+End") << "short" << 0 << int(Qt::Key_End) << control << 0;
    QTest::newRow("short, Page Up") << "short" << 0 << int(Qt::Key_PageUp) << 0 << 0;
}

void TestNavigation::page_keys()
{
    QFETCH(QString, file);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);

    Window w(path_of(file));
    HexWidget *hex = w.hex;
    const qint64 page_bytes = hex->rows * hex->bytes_per_row();
    auto place = [&](int pages) {
        return pages < 0 ? hex->last_page_start() + (pages + 1) * page_bytes : pages * page_bytes;
    };
    hex->scroll_to(place(start));
    QCOMPARE(hex->view_start, place(start));
    w.press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(hex->view_start, place(expected));
    // The bar follows, and the keys took no focus to the views.
    QCOMPARE(hex->scroll_bar->value() == hex->scroll_bar->maximum(),
             hex->view_start == hex->last_page_start());
    QVERIFY(!hex->hasFocus());
    QVERIFY(!hex->text_display->hasFocus());
    QCOMPARE(hex->focusPolicy(), Qt::NoFocus);
}

void TestNavigation::offset_under_pointer_data()
{
    QTest::addColumn<int>("bytes_per_column");
    // The byte under the pointer: its cell, and its place in the cell.
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("byte");

    QTest::newRow("1 byte per column") << 1 << 3 << 2 << 0;
    QTest::newRow("2 bytes per column, first") << 2 << 4 << 1 << 0;
    QTest::newRow("2 bytes per column, second") << 2 << 4 << 1 << 1;
    QTest::newRow("8 bytes per column, sixth") << 8 << 1 << 3 << 5;
    QTest::newRow("8 bytes per column, last") << 8 << 0 << 0 << 7;
}

void TestNavigation::offset_under_pointer()
{
    QFETCH(int, bytes_per_column);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, byte);

    Window w(path_of("64 GiB"));
    HexWidget *hex = w.hex;
    hex->update_preferences(bytes_per_column, hex->font().pointSize());
    // The views share the width anew for the new cell width.
    QApplication::processEvents();
    const qint64 start = qint64(0x2A3B5C7) / hex->bytes_per_row() * hex->bytes_per_row();
    hex->scroll_to(start);

    const int char_width = hex->column_width / (2 * bytes_per_column + 1);
    const QPoint pointer(col * hex->column_width + (2 * byte + 1) * char_width,
                         row * hex->row_height + hex->row_height / 2);
    w.point_at(hex, pointer);
    const qint64 offset = start + (qint64(row) * hex->columns + col) * bytes_per_column + byte;
    QCOMPARE(w.offset_label(), offset_text(offset));

    // A scroll under the pointer at rest shows the byte that comes under it.
    w.press(Qt::Key_PageDown);
    const qint64 next = offset + hex->rows * hex->bytes_per_row();
    QCOMPARE(w.offset_label(), offset_text(next));
}

void TestNavigation::offset_label_elsewhere()
{
    Window w(path_of("short"));
    HexWidget *hex = w.hex;
    TxtDisplayWidget *text = hex->text_display;
    const QPoint middle(hex->column_width / 2, hex->row_height / 2);

    // The text column: the byte of its character, in the row at the same height.
    const int char_width = QFontMetrics(text->font()).horizontalAdvance("0");
    w.point_at(text, QPoint(3 * char_width + char_width / 2, middle.y()));
    QCOMPARE(w.offset_label(), offset_text(3));
    w.point_at(hex, middle);
    QCOMPARE(w.offset_label(), offset_text(0));
    // Past the file's last byte the cells are blank.
    const int blank_row = int(100 / hex->bytes_per_row()) + 1;
    w.point_at(hex, QPoint(middle.x(), blank_row * hex->row_height + middle.y()));
    QVERIFY(w.offset_label().isEmpty());
    w.point_at(hex, middle);
    QVERIFY(!w.offset_label().isEmpty());
    // A new layout under the pointer at rest shows the byte that comes under it.
    w.point_at(hex, QPoint(middle.x(), hex->row_height + middle.y()));
    const qint64 row_bytes = hex->bytes_per_row();
    QCOMPARE(w.offset_label(), offset_text(row_bytes));
    w.window.resize(600, 600);
    QTRY_VERIFY(hex->bytes_per_row() < row_bytes);
    QTRY_COMPARE(w.offset_label(), offset_text(hex->bytes_per_row()));
    // Outside the views, over the scroll bar.
    w.point_at(hex->scroll_bar, QPoint(2, hex->scroll_bar->height() / 2));
    QVERIFY(w.offset_label().isEmpty());
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
