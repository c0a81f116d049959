#include "testsettings.h"
#include "viewfixture.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

// The plain way to paint a cell: its text drawn on its own, on an opaque background, and
// the whole cell in the background's colour when the next cell is marked too.
static void draw_cell(QPainter &painter, const QPalette &palette, const QRect &cell,
                      const QString &text, bool selected, bool highlighted, bool next_marked)
{
    if ((selected || highlighted) && next_marked)
        painter.fillRect(cell, selected ? palette.link() : palette.highlight());
    if (selected) {
        painter.setBackground(palette.link());
        painter.setPen(palette.brightText().color());
    } else if (highlighted) {
        painter.setBackground(palette.highlight());
        painter.setPen(palette.brightText().color());
    } else {
        painter.setBackground(palette.base());
        painter.setPen(palette.windowText().color());
    }
    painter.drawText(cell, Qt::AlignLeft, text);
}

// A canvas like the widget's before it paints: its size, its resolution (which sets the
// fonts' pixel sizes) and its background.
static QImage blank_canvas(const QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
    image.fill(QApplication::palette(&widget).base().color());
    return image;
}

// The hex view drawn one cell at a time.
static QImage reference_hex(const HexWidget &hex)
{
    QImage image = blank_canvas(hex);
    QPainter painter(&image);
    const QPalette palette = QApplication::palette(&hex);
    painter.setFont(hex.font());
    painter.setBackgroundMode(Qt::OpaqueMode);
    const auto marked = [&hex](int col, int row) {
        return col < hex.columns &&
               ((hex.selection->active && hex.selection->contains(col, row, hex.view_start)) ||
                (hex.highlight_range->active &&
                 hex.highlight_range->contains(col, row, hex.view_start)));
    };
    int index = 0;
    for (int row = 0; row < hex.rows; ++row) {
        for (int col = 0; col < hex.columns; ++col) {
            const QRect cell(hex.column_width * col, hex.row_height * row, hex.column_width,
                             hex.row_height);
            draw_cell(painter, palette, cell, hex.column_text(index),
                      hex.selection->active && hex.selection->contains(col, row, hex.view_start),
                      hex.highlight_range->active &&
                          hex.highlight_range->contains(col, row, hex.view_start),
                      marked(col + 1, row));
            index += hex.bytes_per_column;
        }
    }
    painter.end();
    return image;
}

// The text column drawn one cell at a time. A cell shows the byte at the same place in the
// hex view's row, and none past that row's bytes or the page's end.
static QImage reference_text(const TxtDisplayWidget &text, const HexWidget &hex)
{
    QImage image = blank_canvas(text);
    QPainter painter(&image);
    const QPalette palette = QApplication::palette(&text);
    painter.setFont(text.font());
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics(text.font());
    const int char_width = metrics.horizontalAdvance("0");
    const int row_bytes = hex.columns * hex.bytes_per_column;
    const auto offset = [&](int column, int row) -> qint64 {
        const int position = row * row_bytes + column;
        const bool shown = column < row_bytes && position < hex.visible_bytes.size();
        return shown ? hex.view_start + position : -1;
    };
    const auto selected = [&](int column, int row) {
        return hex.selection->active && hex.selection->contains_byte(offset(column, row));
    };
    const auto highlighted = [&](int column, int row) {
        return hex.highlight_range->active &&
               hex.highlight_range->contains_byte(offset(column, row));
    };
    for (int row = 0; row < text.rows; ++row) {
        for (int column = 0; column < text.chars_per_row; ++column) {
            const QRect cell(char_width * column, metrics.height() * row, char_width,
                             metrics.height());
            const bool next = column + 1 < text.chars_per_row &&
                              (selected(column + 1, row) || highlighted(column + 1, row));
            draw_cell(painter, palette, cell, text.cell_text(row, column), selected(column, row),
                      highlighted(column, row), next);
        }
    }
    painter.end();
    return image;
}

// The first pixel where the two images differ, or (-1, -1).
static QPoint first_difference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    if (left.size() != right.size())
        return QPoint(0, 0);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (left.pixel(x, y) != right.pixel(x, y))
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

class TestPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paint_matches_one_cell_at_a_time_data();
    void paint_matches_one_cell_at_a_time();
    void marked_cells_form_one_band_data();
    void marked_cells_form_one_band();

private:
    QTemporaryDir dir;
};

void TestPainting::initTestCase()
{
    isolate_settings();
}

void TestPainting::paint_matches_one_cell_at_a_time_data()
{
    QTest::addColumn<int>("bytes_per_column");
    QTest::addColumn<int>("font_size");

    QTest::newRow("1 byte per column") << 1 << 12;
    QTest::newRow("2 bytes per column") << 2 << 12;
    QTest::newRow("8 bytes per column") << 8 << 12;
    // At this size a column's text is a pixel narrower than the column: the band of marked
    // columns goes on across that strip, and stops at the last one's text.
    QTest::newRow("text narrower than its column") << 1 << 20;
}

// A scrolled last page of random bytes that ends inside a row, with a selection and a
// highlight of about a third of the page each, overlapping, and ending inside columns.
void TestPainting::paint_matches_one_cell_at_a_time()
{
    QFETCH(int, bytes_per_column);
    QFETCH(int, font_size);

    QSettings settings;
    settings.setValue("hexview/bytes_per_column", bytes_per_column);
    settings.setValue("hexview/fontsize", font_size);
    View view;
    view.size_to(12, 9, 20);
    const int row_bytes = 12 * bytes_per_column;
    const QString path = dir.filePath(QString("bytes%1").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QRandomGenerator random(8);
    for (int i = 0; i < row_bytes * 10 + 5; ++i)
        file.putChar(char(random.bounded(256)));
    file.close();
    QVERIFY(view.hex.load_file(path));
    view.bar.setValue(2);

    const qint64 page = 9 * row_bytes;
    const qint64 start = view.hex.view_start;
    view.hex.selection->start = quint64(start + page * 2 / 3 + 1);
    view.hex.selection->end = quint64(start + page / 3 + 1);
    view.hex.selection->active = true;
    view.hex.highlight(quint64(start + page / 6 + 1), quint64(start + page / 2 - 1));

    QCOMPARE(first_difference(view.hex.grab().toImage(), reference_hex(view.hex)), QPoint(-1, -1));
    QCOMPARE(first_difference(view.text.grab().toImage(), reference_text(view.text, view.hex)),
             QPoint(-1, -1));
}

void TestPainting::marked_cells_form_one_band_data()
{
    QTest::addColumn<int>("font_size");
    for (int size = 8; size <= 22; size += 2)
        QTest::addRow("%d points", size) << size;
}

// The pixel columns from the left edge of cell first to that of cell last, one pixel below
// the top of the row, that show the widget's plain background.
static int plain_columns(QWidget &widget, int cell_width, int first, int last)
{
    const QImage image = widget.grab().toImage();
    const QColor plain = QApplication::palette(&widget).base().color();
    int count = 0;
    for (int x = first * cell_width; x <= last * cell_width; ++x)
        count += image.pixelColor(x, 1) == plain;
    return count;
}

// A highlight over cells 2 to 6 of the first row and a selection over cells 7 to 9, in the
// hex view and in the text column.
void TestPainting::marked_cells_form_one_band()
{
    QFETCH(int, font_size);

    QSettings().setValue("hexview/fontsize", font_size);
    View view;
    view.size_to(12, 2, 12);
    const QString path = dir.filePath("band");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(24, 'M'));
    file.close();
    QVERIFY(view.hex.load_file(path));
    view.hex.highlight(2, 6);
    view.hex.selection->start_at(7);
    view.hex.selection->extend_to(9);

    QCOMPARE(plain_columns(view.hex, view.hex.column_width, 2, 9), 0);
    QCOMPARE(plain_columns(view.text, QFontMetrics(view.text.font()).horizontalAdvance("0"), 2, 9),
             0);
}

QTEST_MAIN(TestPainting)
#include "tst_painting.moc"
