#include "hexwidget.h"
#include "kestrixwindow.h"
#include "markcolour.h"
#include "testsettings.h"
#include "txtdisplaywidget.h"

#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

// The hex view's grid in the main window: the text column beside it and the marks both
// widgets and the status bar show.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void text_column_has_every_byte_of_a_row_data();
    void text_column_has_every_byte_of_a_row();
    void marks_follow_the_drawn_grid_data();
    void marks_follow_the_drawn_grid();

private:
    void show_with_file(KestrixWindow &window, int width);

    QTemporaryDir dir;
};

void TestGrid::initTestCase()
{
    isolate_settings();
}

void TestGrid::init()
{
    clear_settings();
}

// Shows the window at the given width with 64 KiB of printable characters open.
void TestGrid::show_with_file(KestrixWindow &window, int width)
{
    QFile file(dir.filePath("bytes"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1 << 16; ++i)
        file.putChar(char(33 + i % 94));
    file.close();
    window.resize(width + window.gutter_width(), 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_file(file.fileName());
}

void TestGrid::text_column_has_every_byte_of_a_row_data()
{
    QTest::addColumn<int>("bytes_per_column");
    QTest::addColumn<int>("font_size");
    for (int n : {1, 2, 3, 4, 8})
        QTest::addRow("bytes per column %d", n) << n << 12;
    // The text column keeps the size it started with.
    QTest::newRow("hex view's font made smaller") << 1 << 8;
    QTest::newRow("hex view's font made larger") << 2 << 20;
}

// Laid out by the window at widths from 400 to 1920 pixels, in steps that meet every
// rounding of the shared width.
void TestGrid::text_column_has_every_byte_of_a_row()
{
    QFETCH(int, bytes_per_column);
    QFETCH(int, font_size);

    KestrixWindow window;
    show_with_file(window, 400);
    HexWidget *hex = window.hex_widget;
    auto *text = window.findChild<TxtDisplayWidget *>();
    hex->update_preferences(bytes_per_column, font_size);
    window.centralWidget()->layout()->activate();
    if (font_size == text->font().pointSize()) {
        QCOMPARE(hex->sizePolicy().horizontalStretch() * bytes_per_column,
                 text->sizePolicy().horizontalStretch() * (2 * bytes_per_column + 1));
    }

    for (int width = 400; width <= 1920; width += 7) {
        window.resize(width, 300);
        const int row_bytes = hex->columns * bytes_per_column;
        QVERIFY2(text->chars_per_row >= row_bytes,
                 qPrintable(QString("width %1: %2 characters for %3 bytes")
                                .arg(width)
                                .arg(text->chars_per_row)
                                .arg(row_bytes)));
        for (int row = 0; row < hex->rows; ++row) {
            for (int byte : {0, row_bytes - 1}) {
                const char shown = hex->visible_bytes.at(row * row_bytes + byte);
                QCOMPARE(text->cell_text(row, byte), QString(QChar(shown)));
            }
        }
    }
}

void TestGrid::marks_follow_the_drawn_grid_data()
{
    QTest::addColumn<int>("bytes_per_column");
    for (int n : {1, 2, 3, 8})
        QTest::addRow("bytes per column %d", n) << n;
}

// The page keeps its first byte when bytes per column change, so cells may start at an
// offset that is no multiple of them. One byte in the middle of cell 1 is highlighted,
// then selected by a drag over its digits.
void TestGrid::marks_follow_the_drawn_grid()
{
    QFETCH(int, bytes_per_column);

    KestrixWindow window;
    show_with_file(window, 600);
    HexWidget *hex = window.hex_widget;
    auto *text = window.findChild<TxtDisplayWidget *>();
    // One row of a length that is odd and no multiple of 3.
    while (hex->columns % 6 != 1 && hex->columns % 6 != 5)
        window.resize(window.width() + 1, 300);
    window.findChild<QScrollBar *>()->setValue(1);
    const qint64 start = hex->view_start;
    hex->update_preferences(bytes_per_column, hex->font().pointSize());
    window.centralWidget()->layout()->activate();
    QCOMPARE(hex->view_start, start);

    const int n = bytes_per_column;
    const int position = n + n / 2;
    const qint64 byte = start + position;
    const int char_width = hex->column_width / (2 * n + 1);
    const QPoint digits(hex->column_width + (n / 2) * 2 * char_width + 1, hex->row_height / 2);
    const int text_width = QFontMetrics(text->font()).horizontalAdvance("0");
    const QPoint character(position * text_width + 1, 1);
    QCOMPARE(hex->offset_at(digits), byte);
    QCOMPARE(text->offset_at(character), byte);

    const auto check_marks = [&](Mark mark) {
        const QImage hex_image = hex->grab().toImage();
        const QImage text_image = text->grab().toImage();
        for (int col : {0, 1, 2}) {
            QCOMPARE(mark_at(*hex, hex_image, col * hex->column_width, 0),
                     col == 1 ? mark : Plain);
        }
        for (int i : {position - 1, position, position + 1})
            QCOMPARE(mark_at(*text, text_image, i * text_width, 0), i == position ? mark : Plain);
    };
    hex->highlight(quint64(byte), quint64(byte));
    check_marks(Highlighted);
    hex->reset_highlight();

    QTest::mousePress(hex, Qt::LeftButton, Qt::NoModifier, digits);
    QMouseEvent move(QEvent::MouseMove, digits, hex->mapToGlobal(digits), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hex, &move);
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier, digits + QPoint(1, 0));
    check_marks(Selected);
    const QString hex_byte = QString::number(byte, 16).toUpper();
    // The label goes on with the byte's values.
    QVERIFY(window.statusBar()->findChild<QLabel *>("selection_label")->text().startsWith(
        QString("Selection: 0x%1-0x%1 (1 byte), LE ").arg(hex_byte)));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
