#include "datainspector.h"
#include "kestrixwindow.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QHelpEvent>
#include <QHoverEvent>
#include <QToolTip>
#include <QtTest>

class TestDataInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void values_text_data();
    void values_text();
    void tooltip_follows_the_pointer();
    void resting_pointer_in_the_window();
    void tooltip_with_the_data_visualizer_active();

private:
    QString make_file(const QByteArray &bytes);

    QTemporaryDir dir;
};

void TestDataInspector::initTestCase()
{
    isolate_settings();
}

QString TestDataInspector::make_file(const QByteArray &bytes)
{
    QFile file(dir.filePath("bytes"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

void TestDataInspector::values_text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Beginnings of lines that must not be there.
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("float one") << QByteArray::fromHex("0000803F00000000")
                               << QStringList{"u8 0, i8 0",
                                              "u16 LE 0, BE 0",
                                              "u32 LE 1065353216, BE 32831",
                                              "i32 LE 1065353216, BE 32831",
                                              "f32 LE 1, BE 4.60060299e-41",
                                              "u64 LE 1065353216, BE 141008071294976",
                                              "binary 00000000",
                                              "UTF-8 U+0000"}
                               << QStringList();
    QTest::newRow("double one") << QByteArray::fromHex("000000000000F03F")
                                << QStringList{"f64 LE 1, BE 3.0386519416174186e-319"}
                                << QStringList();
    QTest::newRow("all ones") << QByteArray(8, '\xff')
                              << QStringList{"u8 255, i8 -1", "i16 LE -1, BE -1",
                                             "u64 LE 18446744073709551615, BE 18446744073709551615",
                                             "i64 LE -1, BE -1", "binary 11111111"}
                              << QStringList{"UTF-8"};
    QTest::newRow("signed 16") << QByteArray::fromHex("FEFF")
                               << QStringList{"u16 LE 65534, BE 65279", "i16 LE -2, BE -257"}
                               << QStringList{"u32", "f32", "u64"};
    QTest::newRow("last byte of the file")
        << QByteArray("A") << QStringList{"u8 65, i8 65", "binary 01000001", "UTF-8 \"A\" U+0041"}
        << QStringList{"u16", "i16"};
    QTest::newRow("three bytes before the end")
        << QByteArray::fromHex("E282AC")
        << QStringList{"u16 LE 33506, BE 57986", "UTF-8 \"€\" U+20AC"} << QStringList{"u32", "f32"};
    QTest::newRow("seven bytes before the end")
        << QByteArray("abcdefg") << QStringList{"u32 LE 1684234849, BE 1633837924"}
        << QStringList{"u64", "f64"};
    QTest::newRow("cut-off UTF-8")
        << QByteArray::fromHex("E282") << QStringList() << QStringList{"UTF-8"};
    QTest::newRow("overlong UTF-8")
        << QByteArray::fromHex("C0800000") << QStringList() << QStringList{"UTF-8"};
    QTest::newRow("continuation byte")
        << QByteArray::fromHex("82AC") << QStringList() << QStringList{"UTF-8"};
    QTest::newRow("four-byte UTF-8")
        << QByteArray::fromHex("F09F98807A") << QStringList{"UTF-8 \"😀\" U+1F600"} << QStringList();
    QTest::newRow("space") << QByteArray(" ") << QStringList{"UTF-8 U+0020"} << QStringList();
}

void TestDataInspector::values_text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);

    const QStringList text = DataInspector::values_text(bytes).split('\n');
    for (const QString &line : lines)
        QVERIFY2(text.contains(line), qPrintable(line + " not in:\n" + text.join('\n')));
    for (const QString &start : absent) {
        for (const QString &line : text)
            QVERIFY2(!line.startsWith(start), qPrintable(line));
    }
}

void TestDataInspector::tooltip_follows_the_pointer()
{
    View view;
    view.size_to(8, 4, 8);
    DataInspector inspector(&view.hex, &view.text, nullptr);
    QVERIFY(view.hex.load_file(make_file(QByteArray::fromHex("0000803F000000003C41"))));
    auto cell = [&](int col, int row) {
        return QPoint(col * view.hex.column_width + 2, row * view.hex.row_height + 2);
    };
    auto rest_at = [](QWidget *widget, const QPoint &pos) {
        QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
    };

    rest_at(&view.hex, cell(0, 0));
    QVERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains("u32 LE 1065353216, BE 32831"));
    QVERIFY(QToolTip::text().contains("f32 LE 1, "));

    // Offset 8 in the text column, two bytes before the end: 16 bits fit, 32 do not; the
    // "<" shows as itself.
    const int char_width = QFontMetrics(view.text.font()).horizontalAdvance("0");
    const QPoint text_cell(char_width * 0 + 1, QFontMetrics(view.text.font()).height() + 2);
    rest_at(&view.text, text_cell);
    QVERIFY(QToolTip::text().contains("0x8 (8)"));
    QVERIFY(QToolTip::text().contains("u16 LE 16700, BE 15425"));
    QVERIFY(QToolTip::text().contains("&quot;&lt;&quot; U+003C"));
    QVERIFY(!QToolTip::text().contains("u32"));

    // Moving within the byte keeps it; moving on to another byte hides it.
    QHoverEvent same(QEvent::HoverMove, text_cell + QPoint(1, 0), text_cell);
    QApplication::sendEvent(&view.text, &same);
    QVERIFY(QToolTip::isVisible());
    QHoverEvent next(QEvent::HoverMove, text_cell + QPoint(char_width, 0), text_cell);
    QApplication::sendEvent(&view.text, &next);
    QTRY_VERIFY(!QToolTip::isVisible());

    // A blank cell past the end shows nothing; the views' mouse handling is as it was.
    rest_at(&view.hex, cell(5, 1));
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(!view.hex.hasMouseTracking());
    QVERIFY(!view.text.hasMouseTracking());
}

// The real pointer, at rest over a byte of the main window's hex view, brings the tooltip.
void TestDataInspector::resting_pointer_in_the_window()
{
    KestrixWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_file(make_file(QByteArray::fromHex("0000803F00000000")));
    HexWidget *hex = window.hex_widget;
    auto point_at = [&](QWidget *widget, const QPoint &pos) {
        QTest::mouseMove(window.windowHandle(), widget->mapTo(&window, pos));
    };
    const QPoint cell(hex->column_width + 2, 2);
    point_at(hex, cell);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains("0x1 (1)"));
    QVERIFY(!hex->hasMouseTracking());
    // As Qt's tooltips do, the next byte's values follow soon after the first showed.
    point_at(hex, cell + QPoint(hex->column_width, 0));
    QTRY_VERIFY(QToolTip::text().contains("0x2 (2)"));
    point_at(hex->scroll_bar, QPoint(2, 2));
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The Data Visualizer is a window of its own: while it is the active one, the tooltip still
// shows over the main window's views.
void TestDataInspector::tooltip_with_the_data_visualizer_active()
{
    KestrixWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_file(make_file(QByteArray::fromHex("0000803F00000000")));
    window.apply_description("struct {\n    uint(4) value;\n} record;", 0);
    auto *visualizer = window.findChild<QWidget *>("DataVisualizer");
    QVERIFY(visualizer && visualizer->isVisible());
    visualizer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(visualizer));
    QVERIFY(!window.isActiveWindow());

    HexWidget *hex = window.hex_widget;
    // The first move enters the inactive window; the pointer rests after the second.
    const QPoint cell(hex->column_width + 2, 2);
    QTest::mouseMove(window.windowHandle(), hex->mapTo(&window, cell));
    QTest::mouseMove(window.windowHandle(), hex->mapTo(&window, cell + QPoint(1, 1)));
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains("0x1 (1)"));
    QToolTip::hideText();
}

QTEST_MAIN(TestDataInspector)
#include "tst_datainspector.moc"
