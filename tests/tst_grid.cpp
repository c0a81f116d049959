#include "hexwidget.h"
#include "kestrixwindow.h"
#include "testsettings.h"
#include "txtdisplaywidget.h"

#include <QLabel>
#include <QLayout>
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

private:
    QString make_file(qint64 size);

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

// Bytes 0, 1, 2, ... so that each byte's character names its offset.
QString TestGrid::make_file(qint64 size)
{
    QFile file(dir.filePath(QString("bytes%1").arg(size)));
    file.open(QIODevice::WriteOnly);
    QByteArray bytes(int(size), 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(33 + i % 94);
    file.write(bytes);
    return file.fileName();
}

void TestGrid::text_column_has_every_byte_of_a_row_data()
{
    QTest::addColumn<int>("bytes_per_column");
    for (int n : {1, 2, 3, 4, 8})
        QTest::addRow("%d bytes per column", n) << n;
}

// Laid out by the window at widths from 400 to 1920 pixels, in steps that meet every
// rounding of the shared width.
void TestGrid::text_column_has_every_byte_of_a_row()
{
    QFETCH(int, bytes_per_column);

    KestrixWindow window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_file(make_file(1 << 16));
    HexWidget *hex = window.hex_widget;
    auto *text = window.findChild<TxtDisplayWidget *>();
    hex->update_preferences(bytes_per_column, hex->font().pointSize());
    window.centralWidget()->layout()->activate();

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

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
