#include "hexwidget.h"
#include "kestrixwindow.h"
#include "messageboxcatcher.h"
#include "scrollposition.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <climits>
#include <limits>

namespace {

const qint64 kib = 1024;
const qint64 mib = kib * kib;
const qint64 gib = kib * mib;
const qint64 tib = kib * gib;
// A file of this size has 2^31 - 1 rows of 18 bytes after its first page of 26 rows.
const qint64 int_max_rows_size = 38654706060;

// Sparse files hold this byte at marker_offset and at their last byte, zeros elsewhere.
const char marker = 'M';
const qint64 marker_offset = 450;

void wheel(HexWidget &hex, int delta)
{
    QWheelEvent event(QPointF(5, 5), QPointF(hex.mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&hex, &event);
}

void move_to(HexWidget &hex, QPoint position)
{
    QMouseEvent event(QEvent::MouseMove, position, hex.mapToGlobal(position), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&hex, &event);
}

// Presses in the view, starts a selection there and drags the pointer to `to`.
void drag_to(HexWidget &hex, QPoint to)
{
    const QPoint inside(hex.column_width / 2, hex.row_height / 2);
    QTest::mousePress(&hex, Qt::LeftButton, Qt::NoModifier, inside);
    move_to(hex, inside);
    move_to(hex, to);
}

// The pixels of a widget in none of the backgrounds a cell can have: its glyphs' pixels.
int glyph_pixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QPalette palette = QApplication::palette(widget);
    const QVector<QRgb> backgrounds = {palette.base().color().rgb(), palette.link().color().rgb(),
                                       palette.highlight().color().rgb()};
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += !backgrounds.contains(image.pixel(x, y));
    }
    return count;
}

} // namespace

class TestScrolling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void steps_data();
    void steps();
    void largest_size_without_a_row();
    void scroll_to_and_scroll_rows();
    void reachability_data() { files_and_grids(); }
    void reachability();
    void wheel_and_drag_scrolling_data() { files_and_grids(); }
    void wheel_and_drag_scrolling();
    void layout_change_then_wheel_data();
    void layout_change_then_wheel();
    void failed_open_clears_the_page_data();
    void failed_open_clears_the_page();

private:
    QString make_file(const QByteArray &bytes);
    QString sparse_file(qint64 size);
    void files_and_grids();
    bool open_sparse(View &view);

    QTemporaryDir dir;
    int file_count = 0;
};

void TestScrolling::initTestCase()
{
    isolate_settings();
}

void TestScrolling::init()
{
    clear_settings();
}

QString TestScrolling::make_file(const QByteArray &bytes)
{
    const QString path = dir.filePath(QString("file%1").arg(++file_count));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Empty when the file system holds no sparse file of that size.
QString TestScrolling::sparse_file(qint64 size)
{
    const QString path = make_file(QByteArray());
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(size))
        return QString();
    file.seek(marker_offset);
    file.putChar(marker);
    file.seek(size - 1);
    file.putChar(marker);
    return path;
}

void TestScrolling::steps_data()
{
    QTest::addColumn<qint64>("file_size");
    QTest::addColumn<qint64>("bytes_per_row");
    QTest::addColumn<qint64>("page_rows");
    // Whether every step, not only those near the ends, moves at most a page.
    QTest::addColumn<bool>("every_step_fits");

    QTest::newRow("small file") << qint64(1000) << qint64(16) << qint64(4) << true;
    QTest::newRow("rows near INT_MAX") << int_max_rows_size << qint64(18) << qint64(26) << true;
    QTest::newRow("a row more than INT_MAX") << int_max_rows_size + 18 << qint64(18) << qint64(26)
                                             << true;
    QTest::newRow("64 GiB, 16 columns") << 64 * gib << qint64(16) << qint64(4) << true;
    QTest::newRow("64 GiB, one column") << 64 * gib << qint64(1) << qint64(30) << false;
    QTest::newRow("1 TiB, 18 columns") << tib << qint64(18) << qint64(35) << true;
    QTest::newRow("1 TiB, one column") << tib << qint64(1) << qint64(30) << false;
    QTest::newRow("1 TiB, one byte a page") << tib << qint64(1) << qint64(1) << false;
    QTest::newRow("largest size") << std::numeric_limits<qint64>::max() << qint64(255 * 7)
                                  << qint64(3) << false;
}

// The bar's steps against the first bytes they stand for.
// A view shorter than one row has pages of no rows; the last one starts at the last byte.
void TestScrolling::largest_size_without_a_row()
{
    const qint64 most = std::numeric_limits<qint64>::max();
    ScrollPosition position;
    position.set_layout(most, 1, 0);
    QCOMPARE(position.last_page_start(), most - 1);
    position.set_layout(most, 16, 0);
    QCOMPARE(position.last_page_start(), (most - 1) / 16 * 16);
}

void TestScrolling::steps()
{
    QFETCH(qint64, file_size);
    QFETCH(qint64, bytes_per_row);
    QFETCH(qint64, page_rows);
    QFETCH(bool, every_step_fits);

    ScrollPosition position;
    position.set_layout(file_size, bytes_per_row, page_rows);
    const int maximum = position.maximum();
    const qint64 page = bytes_per_row * page_rows;
    const qint64 last = position.last_page_start();
    QCOMPARE(position.first_byte(0), qint64(0));
    QCOMPARE(position.first_byte(maximum), last);
    QVERIFY(last <= file_size - 1 && file_size - 1 - last < page);
    QCOMPARE(last % bytes_per_row, qint64(0));

    // The hundred steps at each end, and steps spread over the whole bar.
    QVector<int> steps;
    for (int i = 0; i < 100; ++i)
        steps << i << maximum - 100 + i;
    for (int i = 1; i < 1000; ++i)
        steps << int(qint64(maximum) * i / 1000);
    for (int step : steps) {
        if (step < 0 || step >= maximum)
            continue;
        const qint64 first = position.first_byte(step);
        const qint64 next = position.first_byte(step + 1);
        QVERIFY2(next > first, qPrintable(QString::number(step)));
        if (every_step_fits || step < 100 || step >= maximum - 100)
            QVERIFY2(next - first <= page, qPrintable(QString::number(step)));
        // The bar shows a page by the step that starts nearest to it.
        QCOMPARE(position.step_of(first), step);
        QCOMPARE(position.step_of(first + (next - first) / 3), step);
        QCOMPARE(position.step_of(next - (next - first) / 3), step + 1);
    }

    // Arguments at the ends of their types.
    const qint64 least = std::numeric_limits<qint64>::min();
    const qint64 most = std::numeric_limits<qint64>::max();
    QCOMPARE(position.first_byte(INT_MIN), qint64(0));
    QCOMPARE(position.first_byte(INT_MAX), last);
    QCOMPARE(position.step_of(least), 0);
    QCOMPARE(position.step_of(most), maximum);
    QCOMPARE(position.clamp(least), qint64(0));
    QCOMPARE(position.clamp(most), last);
    for (qint64 start : {qint64(0), bytes_per_row + 1, last / 2, last}) {
        QCOMPARE(position.moved(start, most), last);
        QCOMPARE(position.moved(start, least), qint64(0));
        QCOMPARE(position.moved(start, 0), start);
    }
}

void TestScrolling::scroll_to_and_scroll_rows()
{
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    View view;
    view.size_to(16, 4);
    QCOMPARE(view.hex.last_page_start(), qint64(0));
    QVERIFY(view.hex.load_file(make_file(bytes)));
    QCOMPARE(view.hex.bytes_per_row(), qint64(16));
    QCOMPARE(view.hex.last_page_start(), qint64(59 * 16));

    // The page starts at the byte asked for; the bar shows the nearest row.
    view.hex.scroll_to(37);
    QCOMPARE(view.hex.view_start, qint64(37));
    QCOMPARE(view.bar.value(), 2);
    QCOMPARE(view.hex.visible_bytes, bytes.mid(37, 64));
    view.hex.scroll_to(45);
    QCOMPARE(view.bar.value(), 3);
    view.hex.scroll_rows(-1);
    QCOMPARE(view.hex.view_start, qint64(29));
    view.hex.scroll_rows(-2);
    QCOMPARE(view.hex.view_start, qint64(0));

    view.hex.scroll_to(std::numeric_limits<qint64>::max());
    QCOMPARE(view.hex.view_start, view.hex.last_page_start());
    QCOMPARE(view.bar.value(), view.bar.maximum());
    view.hex.scroll_rows(std::numeric_limits<qint64>::min());
    QCOMPARE(view.hex.view_start, qint64(0));
    view.hex.scroll_rows(std::numeric_limits<qint64>::max());
    QCOMPARE(view.hex.view_start, view.hex.last_page_start());
    view.hex.scroll_to(-5);
    QCOMPARE(view.hex.view_start, qint64(0));

    view.hex.scroll_to(100);
    view.hex.select_bytes(120, 105);
    QVERIFY(view.hex.selection->active);
    QCOMPARE(view.hex.selection->first(), quint64(105));
    QCOMPARE(qMax(view.hex.selection->start, view.hex.selection->end), quint64(120));
    QCOMPARE(view.hex.view_start, qint64(100));
}

void TestScrolling::files_and_grids()
{
    QTest::addColumn<qint64>("file_size");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");

    QTest::newRow("small file") << qint64(1000) << 16 << 4;
    QTest::newRow("1 TiB, one column") << tib << 1 << 30;
    QTest::newRow("1 TiB, one byte a page") << tib << 1 << 1;
    QTest::newRow("1 TiB, 18 columns") << tib << 18 << 35;
    QTest::newRow("64 GiB, one column") << 64 * gib << 1 << 30;
    QTest::newRow("64 GiB, 16 columns") << 64 * gib << 16 << 4;
    QTest::newRow("rows near INT_MAX") << int_max_rows_size << 18 << 26;
}

// Opens a sparse file of the data row's size in a view of the row's grid; false when the
// file system holds no sparse file that large.
bool TestScrolling::open_sparse(View &view)
{
    QFETCH(qint64, file_size);
    QFETCH(int, columns);
    QFETCH(int, rows);

    const QString path = sparse_file(file_size);
    if (path.isEmpty())
        return false;
    view.size_to(columns, rows);
    view.hex.load_file(path);
    return true;
}

// Walking the bar over its ends shows every byte there, the marker among them, and the
// last byte at the bar's maximum.
void TestScrolling::reachability()
{
    QFETCH(qint64, file_size);

    View view;
    if (!open_sparse(view))
        QSKIP("this file system holds no sparse file this large");
    QVERIFY(view.hex.file);
    const int maximum = view.bar.maximum();

    bool marker_shown = false;
    // Steps from the bar's start far enough to pass the marker in pages of one byte, and
    // its last hundred steps.
    for (const QPair<int, int> &walk : {qMakePair(0, 500), qMakePair(qMax(0, maximum - 100), 100)}) {
        qint64 shown_end = -1;
        for (int i = 0; i <= walk.second; ++i) {
            view.bar.setValue(walk.first + i);
            const qint64 start = view.hex.view_start;
            if (i > 0 && start > shown_end)
                QFAIL(qPrintable(QString("a gap before step %1").arg(walk.first + i)));
            shown_end = start + view.hex.visible_bytes.size();
            if (start <= marker_offset && marker_offset < shown_end) {
                const int index = int(marker_offset - start);
                QCOMPARE(view.hex.visible_bytes.at(index), marker);
                QCOMPARE(view.hex.column_text(index), QString("4D "));
                marker_shown = true;
            }
        }
    }
    QVERIFY(marker_shown);
    QCOMPARE(view.hex.view_start + view.hex.visible_bytes.size(), file_size);
    QCOMPARE(view.hex.visible_bytes.back(), marker);
}

// The wheel moves three rows and drag-scrolling its step, whatever the file's size, and
// both stop at the file's ends, from the last rows before them too.
void TestScrolling::wheel_and_drag_scrolling()
{
    QFETCH(qint64, file_size);

    View view;
    if (!open_sparse(view))
        QSKIP("this file system holds no sparse file this large");
    QVERIFY(view.hex.file);
    if (file_size == int_max_rows_size)
        QCOMPARE(view.bar.maximum(), INT_MAX - 2);
    HexWidget &hex = view.hex;
    const qint64 last = hex.last_page_start();
    const qint64 row = hex.bytes_per_row();

    const qint64 middle = last / 2;
    hex.scroll_to(middle);
    wheel(hex, -120);
    QCOMPARE(hex.view_start, middle + 3 * row);
    wheel(hex, 120);
    QCOMPARE(hex.view_start, middle);
    drag_to(hex, QPoint(5, hex.height() + 60));
    hex.drag_scroll();
    QCOMPARE(hex.view_start, middle + 2 * row);
    QTest::mouseRelease(&hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, hex.height() + 60));

    view.bar.setValue(view.bar.maximum());
    QCOMPARE(hex.view_start, last);
    wheel(hex, -120);
    QCOMPARE(hex.view_start, last);
    hex.scroll_to(last - row);
    wheel(hex, -120);
    QCOMPARE(hex.view_start, last);
    QCOMPARE(view.bar.value(), view.bar.maximum());

    hex.scroll_to(last - row);
    drag_to(hex, QPoint(5, hex.height() + 60));
    QVERIFY(hex.findChild<QTimer *>()->isActive());
    for (int tick = 0; tick < 3; ++tick)
        hex.drag_scroll();
    QCOMPARE(hex.view_start, last);
    QTest::mouseRelease(&hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, hex.height() + 60));

    view.bar.setValue(0);
    wheel(hex, 120);
    QCOMPARE(hex.view_start, qint64(0));
    hex.scroll_to(row);
    wheel(hex, 120);
    QCOMPARE(hex.view_start, qint64(0));
    QCOMPARE(view.bar.value(), 0);

    hex.scroll_to(row);
    drag_to(hex, QPoint(5, -60));
    for (int tick = 0; tick < 3; ++tick)
        hex.drag_scroll();
    QCOMPARE(hex.view_start, qint64(0));
    QTest::mouseRelease(&hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, -60));
}

void TestScrolling::layout_change_then_wheel_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("narrower window") << "narrower";
    QTest::newRow("text column hidden") << "textview";
    QTest::newRow("bytes per column 1 to 2") << "bytes 2";
    QTest::newRow("bytes per column 2 to 8") << "bytes 8";
    QTest::newRow("font 12 to 20") << "font 20";
}

// After a layout the page keeps its first byte, and a wheel notch moves on from there by
// three rows of the new length.
void TestScrolling::layout_change_then_wheel()
{
    QFETCH(QString, change);

    const QString path = sparse_file(50 * mib);
    QVERIFY(!path.isEmpty());
    KestrixWindow window;
    window.resize(1100, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HexWidget *hex = window.hex_widget;
    if (change == "bytes 8")
        hex->update_preferences(2, 12);
    window.open_file(path);
    hex->scroll_bar->setValue(hex->scroll_bar->maximum() / 2);
    const qint64 before = hex->view_start;
    const qint64 row_before = hex->bytes_per_row();

    if (change == "narrower")
        window.resize(700, 600);
    else if (change == "textview")
        hex->set_display_textview(false);
    else if (change == "bytes 2")
        hex->update_preferences(2, 12);
    else if (change == "bytes 8")
        hex->update_preferences(8, 12);
    else if (change == "font 20")
        hex->update_preferences(1, 20);
    QApplication::processEvents();
    const qint64 row = hex->bytes_per_row();
    QVERIFY(row != row_before);
    QCOMPARE(hex->view_start, before);
    QVERIFY(qAbs(qint64(hex->scroll_bar->value()) * row - before) <= row / 2);

    wheel(*hex, -120);
    QVERIFY2(qAbs(hex->view_start - (before + 3 * row)) <= row,
             qPrintable(QString("landed at %1 from %2").arg(hex->view_start).arg(before)));
}

void TestScrolling::failed_open_clears_the_page_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("directory") << dir.path();
    QTest::newRow("missing folder") << dir.filePath("gone/file");
}

// After a failed open neither view shows the old page, and no selection starts on it.
void TestScrolling::failed_open_clears_the_page()
{
    QFETCH(QString, path);

    KestrixWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HexWidget *hex = window.hex_widget;
    window.open_file(make_file(QByteArray(3000, 'K')));
    hex->select_bytes(10, 20);
    QVERIFY(glyph_pixels(hex) > 0);
    QVERIFY(glyph_pixels(hex->text_display) > 0);

    MessageBoxCatcher box;
    window.open_file(path);
    QVERIFY(box.caught);
    QCOMPARE(glyph_pixels(hex), 0);
    QCOMPARE(glyph_pixels(hex->text_display), 0);

    drag_to(*hex, QPoint(3 * hex->column_width, 2 * hex->row_height));
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier,
                        QPoint(3 * hex->column_width, 2 * hex->row_height));
    QVERIFY(!hex->selection->active);
    QVERIFY(window.statusBar()->findChild<QLabel *>("selection_label")->text().isEmpty());
}

QTEST_MAIN(TestScrolling)
#include "tst_scrolling.moc"
