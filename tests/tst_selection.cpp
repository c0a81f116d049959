/*
 * Qt Test suite for byte selection and highlighting in a hex view and its text column. Each test
 * builds a View fixture, sets its size, loads a generated file whose byte at offset i is i mod
 * 256, then drives mouse events on view.hex or calls highlight directly. Results are read back in
 * two ways: as selection offsets, or as the colour mark that mark_at finds in a freshly grabbed
 * image of either widget. The cell helpers turn grid coordinates into pixels, using column_width
 * and row_height for the hex widget and font metrics for the text widget. initTestCase calls
 * isolate_settings once, and init calls clear_settings before every test.
 */
#include "markcolour.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QTimer>
#include <QtTest>

// Its private slots run as test functions in declaration order, and each slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void click_without_movement_selects_nothing();
    void drag_in_either_direction_selects_the_same_bytes();
    void drag_starts_at_the_pressed_cell_data();
    void drag_starts_at_the_pressed_cell();
    void nothing_selected_without_bytes_data();
    void nothing_selected_without_bytes();
    void selection_keeps_its_offsets_through_scrolling();
    void pointer_before_file_start_clamps_to_zero();
    void drag_scrolling();
    void highlight_either_order();
    void highlight_stops_at_file_size();
    void selection_wins_over_highlight();
    void both_widgets_mark_the_same_bytes_data();
    void both_widgets_mark_the_same_bytes();
    void offset_under_the_pointer_data();
    void offset_under_the_pointer();

private:
    QString make_file(int size);
    Mark hex_mark(View &view, int col, int row);
    Mark text_mark(View &view, int column, int row);
    QPoint cell_centre(View &view, int col, int row);
    void drag(View &view, QPoint from, QPoint to);

    // Holds every generated file and removes them when the test object is destroyed.
    QTemporaryDir dir;
    // Increases on each make_file call, so every test and data row gets a file of its own.
    int file_count = 0;
};

// Runs once, before the first test function.
void TestSelection::initTestCase()
{
    isolate_settings();
}

// Runs before every test function, and again before each row of a data-driven one.
void TestSelection::init()
{
    clear_settings();
}

// Writes byte i as char(i), so the contents repeat every 256 bytes; offset 300, for example, holds
// 44. The QFile is destroyed before the caller gets the path, so the data has been flushed and
// closed by then.
QString TestSelection::make_file(int size)
{
    const QString path = dir.filePath(QString("file%1").arg(++file_count));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < size; ++i)
        file.putChar(char(i));
    return path;
}

// Grabs a new image on every call, so the mark shows the widget's current state, sampled at the
// top-left corner of cell (col, row).
Mark TestSelection::hex_mark(View &view, int col, int row)
{
    const QImage image = view.hex.grab().toImage();
    return mark_at(view.hex, image, col * view.hex.column_width, row * view.hex.row_height);
}

// Places one character per byte and measures columns by the advance of "0", so column n starts at
// n times that width.
Mark TestSelection::text_mark(View &view, int column, int row)
{
    const QImage image = view.text.grab().toImage();
    const QFontMetrics metrics(view.text.font());
    return mark_at(view.text, image, column * metrics.horizontalAdvance("0"),
                   row * metrics.height());
}

// Uses the centre rather than the corner so the point falls inside the intended cell and not on
// its border with a neighbour.
QPoint TestSelection::cell_centre(View &view, int col, int row)
{
    return QPoint(col * view.hex.column_width + view.hex.column_width / 2,
                  row * view.hex.row_height + view.hex.row_height / 2);
}

// A move event that reports the left button as held, as it is during a drag; sendEvent delivers it
// synchronously, so the view has handled it by the time this returns.
static void move_to(View &view, QPoint position)
{
    QMouseEvent event(QEvent::MouseMove, position, view.hex.mapToGlobal(position), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view.hex, &event);
}

// A quick drag: the one move after the press already lies on the end cell.
void TestSelection::drag(View &view, QPoint from, QPoint to)
{
    QTest::mousePress(&view.hex, Qt::LeftButton, Qt::NoModifier, from);
    move_to(view, to);
    QTest::mouseRelease(&view.hex, Qt::LeftButton, Qt::NoModifier, to);
}

// A drag first creates a selection, so there is something for the later click to clear.
void TestSelection::click_without_movement_selects_nothing()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(64)));
    drag(view, cell_centre(view, 1, 1), cell_centre(view, 3, 1));
    QVERIFY(view.hex.selection->active);

    // A press and release on one cell with no move in between must clear the selection, leaving
    // both the clicked cell and the previously selected cell plain.
    QTest::mouseClick(&view.hex, Qt::LeftButton, Qt::NoModifier, cell_centre(view, 5, 2));
    QVERIFY(!view.hex.selection->active);
    QCOMPARE(hex_mark(view, 5, 2), Plain);
    QCOMPARE(hex_mark(view, 2, 1), Plain);
}

void TestSelection::drag_in_either_direction_selects_the_same_bytes()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(64)));
    // A backward drag from (5,3) to (2,1) on a 16-byte row covers offsets 18 to 53.
    drag(view, cell_centre(view, 5, 3), cell_centre(view, 2, 1));
    const quint64 first = view.hex.selection->first();
    const quint64 last = view.hex.selection->last();
    QCOMPARE(first, quint64(1 * 16 + 2));
    QCOMPARE(last, quint64(3 * 16 + 5));
    QCOMPARE(hex_mark(view, 2, 1), Selected);
    QCOMPARE(hex_mark(view, 1, 1), Plain);

    // The forward drag over the same cells must give the same first and last, because first and
    // last are ordered by offset rather than by drag direction.
    drag(view, cell_centre(view, 2, 1), cell_centre(view, 5, 3));
    QCOMPARE(view.hex.selection->first(), first);
    QCOMPARE(view.hex.selection->last(), last);
    QCOMPARE(hex_mark(view, 5, 3), Selected);
    QCOMPARE(hex_mark(view, 6, 3), Plain);
}

void TestSelection::drag_starts_at_the_pressed_cell_data()
{
    QTest::addColumn<QPoint>("pressed");
    QTest::addColumn<QPoint>("released");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // Points are (col, row) cells on a 16-byte row; first and last are row*16+col of the lower and
    // higher end. For "across rows forward", (14,0) gives 0x0E and (1,2) gives 2*16+1 = 0x21.
    QTest::newRow("right") << QPoint(8, 1) << QPoint(15, 1) << 0x18 << 0x1F;
    QTest::newRow("left") << QPoint(15, 1) << QPoint(8, 1) << 0x18 << 0x1F;
    QTest::newRow("down") << QPoint(3, 0) << QPoint(3, 3) << 0x03 << 0x33;
    QTest::newRow("up") << QPoint(3, 3) << QPoint(3, 0) << 0x03 << 0x33;
    QTest::newRow("across rows forward") << QPoint(14, 0) << QPoint(1, 2) << 0x0E << 0x21;
    QTest::newRow("across rows back") << QPoint(1, 2) << QPoint(14, 0) << 0x0E << 0x21;
    QTest::newRow("neighbour") << QPoint(6, 2) << QPoint(7, 2) << 0x26 << 0x27;
}

// The press fixes the anchor even when the first move comes far from it, as a quick drag's
// does: the selection runs from the pressed cell to the released one, during the drag too.
void TestSelection::drag_starts_at_the_pressed_cell()
{
    QFETCH(QPoint, pressed);
    QFETCH(QPoint, released);
    QFETCH(int, first);
    QFETCH(int, last);

    View view;
    view.size_to(16, 4, 16);
    QVERIFY(view.hex.load_file(make_file(64)));
    const QPoint from = cell_centre(view, pressed.x(), pressed.y());
    const QPoint to = cell_centre(view, released.x(), released.y());
    QTest::mousePress(&view.hex, Qt::LeftButton, Qt::NoModifier, from);
    // The press alone must not activate a selection.
    QVERIFY(!view.hex.selection->active);
    move_to(view, to);
    // start and end keep the drag order (pressed, then current), while first and last, checked
    // after the release, are sorted.
    QCOMPARE(view.hex.selection->start, quint64(pressed.y() * 16 + pressed.x()));
    QCOMPARE(view.hex.selection->end, quint64(released.y() * 16 + released.x()));
    QTest::mouseRelease(&view.hex, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(view.hex.selection->first(), quint64(first));
    QCOMPARE(view.hex.selection->last(), quint64(last));
    QCOMPARE(hex_mark(view, pressed.x(), pressed.y()), Selected);
    QCOMPARE(text_mark(view, pressed.x(), pressed.y()), Selected);
    QCOMPARE(hex_mark(view, released.x(), released.y()), Selected);
}

void TestSelection::nothing_selected_without_bytes_data()
{
    QTest::addColumn<bool>("open_empty_file");
    QTest::newRow("no file") << false;
    QTest::newRow("empty file") << true;
}

// Covers both no file and a zero-length file: the drag must not leave a selection active.
void TestSelection::nothing_selected_without_bytes()
{
    QFETCH(bool, open_empty_file);

    View view;
    view.size_to(16, 4);
    if (open_empty_file)
        QVERIFY(view.hex.load_file(make_file(0)));
    drag(view, cell_centre(view, 0, 0), cell_centre(view, 3, 2));
    QVERIFY(!view.hex.selection->active);
}

void TestSelection::selection_keeps_its_offsets_through_scrolling()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(256)));
    drag(view, cell_centre(view, 0, 2), cell_centre(view, 3, 2));
    QCOMPARE(hex_mark(view, 0, 2), Selected);

    // Scrolling down one row keeps the selection at offset 32, so on screen it moves up from row 2
    // to row 1.
    view.bar.setValue(1);
    QVERIFY(view.hex.selection->active);
    QCOMPARE(view.hex.selection->first(), quint64(32));
    QCOMPARE(hex_mark(view, 0, 1), Selected);
    QCOMPARE(hex_mark(view, 3, 1), Selected);
    QCOMPARE(hex_mark(view, 0, 2), Plain);
}

void TestSelection::pointer_before_file_start_clamps_to_zero()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(64)));
    // The release point lies left of and above the widget; first clamps to 0 and last stays at the
    // pressed cell, 1*16+2 = 18.
    drag(view, cell_centre(view, 2, 1), QPoint(-3 * view.hex.column_width, -5));
    QCOMPARE(view.hex.selection->first(), quint64(0));
    QCOMPARE(view.hex.selection->last(), quint64(18));
}

void TestSelection::drag_scrolling()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(4096)));
    // Takes the hex widget's first QTimer child as the drag-scroll timer.
    auto *timer = view.hex.findChild<QTimer *>();
    const int bottom = view.hex.height();

    QTest::mousePress(&view.hex, Qt::LeftButton, Qt::NoModifier, cell_centre(view, 0, 0));
    move_to(view, cell_centre(view, 0, 0));
    // 24 px below the bottom starts the 30 ms timer, yet after about three ticks the bar is still
    // at 0.
    move_to(view, QPoint(5, bottom + 24));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30);
    QTest::qWait(100);
    QCOMPARE(view.bar.value(), 0);

    // At 50 px below, each tick moves the bar by two rows: first to 2, then to 4.
    move_to(view, QPoint(5, bottom + 50));
    QSignalSpy scrolled(&view.bar, &QScrollBar::valueChanged);
    QVERIFY(scrolled.wait(1000));
    QCOMPARE(scrolled.first().first().toInt(), 2);
    QVERIFY(scrolled.wait(1000));
    QCOMPARE(scrolled.last().first().toInt(), 4);

    // Coming back inside stops the timer, going above the top starts it again, and the release
    // stops it.
    move_to(view, QPoint(5, bottom / 2));
    QVERIFY(!timer->isActive());
    move_to(view, QPoint(5, -60));
    QVERIFY(timer->isActive());
    QTest::mouseRelease(&view.hex, Qt::LeftButton, Qt::NoModifier, QPoint(5, -60));
    QVERIFY(!timer->isActive());
}

void TestSelection::highlight_either_order()
{
    View view;
    view.size_to(16, 4);
    QVERIFY(view.hex.load_file(make_file(64)));
    // Both orders of the ends must mark bytes 5 to 10 inclusive and leave 4 and 11 plain.
    for (auto ends : {QPair<int, int>(10, 5), QPair<int, int>(5, 10)}) {
        view.hex.highlight(ends.first, ends.second);
        QCOMPARE(hex_mark(view, 4, 0), Plain);
        for (int col = 5; col <= 10; ++col)
            QCOMPARE(hex_mark(view, col, 0), Highlighted);
        QCOMPARE(hex_mark(view, 11, 0), Plain);
    }
    view.hex.reset_highlight();
    QCOMPARE(hex_mark(view, 5, 0), Plain);
}

void TestSelection::highlight_stops_at_file_size()
{
    View view;
    view.size_to(16, 4, 16);
    QVERIFY(view.hex.load_file(make_file(20)));
    // The end is far past the 20-byte file, so marking stops at byte 19 (row 1, col 3); byte 20 at
    // col 4 stays plain in both widgets.
    view.hex.highlight(0, 1000);
    QCOMPARE(hex_mark(view, 3, 1), Highlighted);
    QCOMPARE(hex_mark(view, 4, 1), Plain);
    QCOMPARE(text_mark(view, 3, 1), Highlighted);
    QCOMPARE(text_mark(view, 4, 1), Plain);
}

void TestSelection::selection_wins_over_highlight()
{
    View view;
    view.size_to(16, 4, 16);
    QVERIFY(view.hex.load_file(make_file(64)));
    // The highlight 5..10 overlaps the selection 8..12: bytes 8 to 10 must show as selected, while
    // byte 7 keeps the highlight.
    view.hex.highlight(5, 10);
    drag(view, cell_centre(view, 8, 0), cell_centre(view, 12, 0));
    for (auto mark : {hex_mark(view, 7, 0), text_mark(view, 7, 0)})
        QCOMPARE(mark, Highlighted);
    for (auto mark : {hex_mark(view, 8, 0), text_mark(view, 8, 0), hex_mark(view, 12, 0),
                      text_mark(view, 12, 0)})
        QCOMPARE(mark, Selected);
}

void TestSelection::both_widgets_mark_the_same_bytes_data()
{
    QTest::addColumn<int>("bytes_per_column");
    QTest::addColumn<int>("text_chars");

    QTest::newRow("1, text as wide as a row") << 1 << 8;
    QTest::newRow("2, text wider than a row") << 2 << 20;
    QTest::newRow("8, text narrower than a row") << 8 << 20;
}

// The text column marks exactly the bytes of a range; the hex view marks each cell that
// holds any of them, in the colour of the strongest.
void TestSelection::both_widgets_mark_the_same_bytes()
{
    QFETCH(int, bytes_per_column);
    QFETCH(int, text_chars);

    // Written before the View is constructed.
    QSettings().setValue("hexview/bytes_per_column", bytes_per_column);
    View view;
    view.size_to(8, 4, text_chars);
    QVERIFY(view.hex.load_file(make_file(1000)));
    // Starts on the last byte of cell 3: the whole cell is marked.
    view.hex.highlight(4 * bytes_per_column - 1, 9 * bytes_per_column);
    drag(view, cell_centre(view, 5, 2), cell_centre(view, 1, 3));

    // Offsets are row * 8 * b + byte, because the grid is eight cells wide.
    const int row_bytes = 8 * bytes_per_column;
    const QImage hex_image = view.hex.grab().toImage();
    const QImage text_image = view.text.grab().toImage();
    const QFontMetrics metrics(view.text.font());
    int selected = 0;
    for (int row = 0; row < 4; ++row) {
        // Only checks cells whose bytes all fit in the text width; with b = 8 and 20 characters
        // that is min(8, 2) = 2 cells.
        for (int col = 0; col < qMin(8, text_chars / bytes_per_column); ++col) {
            Mark strongest = Plain;
            for (int byte = col * bytes_per_column; byte < (col + 1) * bytes_per_column; ++byte) {
                const Mark in_text =
                    mark_at(view.text, text_image, byte * metrics.horizontalAdvance("0"),
                            row * metrics.height());
                const quint64 offset = quint64(row * row_bytes + byte);
                const ByteRange *selection = view.hex.selection;
                const bool in_highlight = offset >= quint64(4 * bytes_per_column - 1) &&
                                          offset <= quint64(9 * bytes_per_column);
                // The expected text mark takes the selection first, then the highlight range, and
                // Plain otherwise.
                QCOMPARE(in_text, selection->first() <= offset && offset <= selection->last()
                                      ? Selected
                                  : in_highlight ? Highlighted
                                                 : Plain);
                // Keeps the strongest mark in the cell: Selected beats Highlighted, which beats
                // Plain.
                if (in_text == Selected || (in_text == Highlighted && strongest == Plain))
                    strongest = in_text;
                // Because the file's byte equals offset mod 256, quint8(offset) is the byte value
                // whose printable form the text cell must show.
                QCOMPARE(view.text.cell_text(row, byte),
                         QString(view.hex.tr_table.printable[quint8(offset)]));
            }
            QCOMPARE(mark_at(view.hex, hex_image, col * view.hex.column_width,
                             row * view.hex.row_height),
                     strongest);
            selected += strongest == Selected;
        }
        // Characters past a row's bytes must be blank; with b = 2 and 20 characters, columns 16 to
        // 19 are spaces.
        for (int column = row_bytes; column < text_chars; ++column)
            QCOMPARE(view.text.cell_text(row, column), QString(" "));
    }
    // Makes sure the drag actually selected something, so the comparisons above are not all
    // trivially Plain.
    QVERIFY(selected > 0);
    // Cell 3 contains only the first highlighted byte, in its last position, yet the whole cell is
    // marked; cell 2 stays plain.
    QCOMPARE(hex_mark(view, 3, 0), Highlighted);
    QCOMPARE(hex_mark(view, 2, 0), Plain);
}

void TestSelection::offset_under_the_pointer_data()
{
    QTest::addColumn<bool>("in_text");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("char_in_cell");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("offset");

    // Three bytes per column, eight columns, 52 bytes: the third row holds cell 0 and the
    // first byte of cell 1.
    QTest::newRow("first digit") << false << 0 << 0 << 0 << qint64(0);
    // Hex offsets are row*24 + cell*3 + byte within the cell. Character 3 of cell 1 gives 3+1 = 4,
    // and character 6 gives 5.
    QTest::newRow("second byte's second digit") << false << 1 << 3 << 0 << qint64(4);
    QTest::newRow("space after the digits") << false << 1 << 6 << 0 << qint64(5);
    // Row 1, cell 7, byte 2 gives 24 + 21 + 2 = 47.
    QTest::newRow("last byte of a row") << false << 7 << 5 << 1 << qint64(47);
    QTest::newRow("last byte of the file") << false << 1 << 0 << 2 << qint64(51);
    // Row 2 ends at byte 51, so byte 52 in cell 1 does not exist and gives -1.
    QTest::newRow("blank part of a cell") << false << 1 << 2 << 2 << qint64(-1);
    QTest::newRow("right of the grid") << false << 8 << 0 << 0 << qint64(-1);
    QTest::newRow("below the grid") << false << 0 << 0 << 4 << qint64(-1);
    QTest::newRow("left of the grid") << false << -1 << 0 << 0 << qint64(-1);
    // In the text widget the cell value is a character column, one byte each: row 1, column 5
    // gives 24 + 5 = 29.
    QTest::newRow("text: a character") << true << 5 << 0 << 1 << qint64(29);
    QTest::newRow("text: last byte of the file") << true << 3 << 0 << 2 << qint64(51);
    QTest::newRow("text: past the page") << true << 4 << 0 << 2 << qint64(-1);
    QTest::newRow("text: past a row's bytes") << true << 24 << 0 << 0 << qint64(-1);
    QTest::newRow("text: above the grid") << true << 0 << 0 << -1 << qint64(-1);
}

void TestSelection::offset_under_the_pointer()
{
    QFETCH(bool, in_text);
    QFETCH(int, cell);
    QFETCH(int, char_in_cell);
    QFETCH(int, row);
    QFETCH(qint64, offset);

    QSettings().setValue("hexview/bytes_per_column", 3);
    View view;
    view.size_to(8, 4, 30);
    const int char_width = view.char_width();
    // The +1 px moves the point inside the character instead of onto its left or top border.
    const QPoint hex_point(cell * view.hex.column_width + char_in_cell * char_width + 1,
                           row * view.hex.row_height + 1);
    const QFontMetrics text_metrics(view.text.font());
    const QPoint text_point(cell * text_metrics.horizontalAdvance("0") + 1,
                            row * text_metrics.height() + 1);
    // With no file loaded, both widgets must return -1 at any point.
    QCOMPARE(view.hex.offset_at(hex_point), qint64(-1));
    QCOMPARE(view.text.offset_at(text_point), qint64(-1));

    QVERIFY(view.hex.load_file(make_file(52)));
    QCOMPARE(in_text ? view.text.offset_at(text_point) : view.hex.offset_at(hex_point), offset);
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
