#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "selectedcell.h"
#include "xsession.h"

// Go to Offset on the real program under a virtual X display, as a user does it: Ctrl+G,
// typing the offset, Enter. The marker's bytes are then found on screen by comparing them,
// cell by cell, with the same bytes shown at the start of a small file.
class TestGoToEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void marker_on_screen_after_go_to();

private:
    QImage go_to(const QString &path, const QString &offset);

    XSession x;
    QTemporaryDir dir;
};

namespace {

const QByteArray marker = "KESTRIX!";
const qint64 marker_offset = 0x2A3B5C7;

} // namespace

void TestGoToEndToEnd::initTestCase()
{
    QVERIFY2(x.start(), "Xvfb is not installed or did not start");
    // The same window geometry for every start, so both files are laid out alike.
    QDir().mkpath(dir.filePath("config/Brindlemoor"));
    QFile settings(dir.filePath("config/Brindlemoor/Kestrix.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[window]\nsize=@Size(900 500)\nposition=@Point(0 0)\n");
}

void TestGoToEndToEnd::cleanupTestCase()
{
    x.stop();
}

// Starts the program on path, goes to offset and returns a screenshot.
QImage TestGoToEndToEnd::go_to(const QString &path, const QString &offset)
{
    QProcess kestrix;
    if (!x.start_kestrix(&kestrix, {path}, dir.filePath("config")))
        return QImage();
    QImage shot;
    const QString window = x.wait_for_window("Kestrix v1.0");
    if (!window.isEmpty() && x.xdotool({"windowfocus", "--sync", window}) &&
        x.xdotool({"key", "ctrl+g"}) && !x.wait_for_window("Go to Offset").isEmpty() &&
        x.xdotool({"type", offset}) && x.xdotool({"key", "Return"})) {
        QTest::qWait(500);
        shot = x.screenshot();
    }
    kestrix.kill();
    kestrix.waitForFinished();
    return shot;
}

void TestGoToEndToEnd::marker_on_screen_after_go_to()
{
    const QString big_path = dir.filePath("big");
    QFile big(big_path);
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(50 << 20));
    QVERIFY(big.seek(marker_offset));
    big.write(marker);
    big.close();
    const QString small_path = dir.filePath("small");
    QFile small(small_path);
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(marker);
    small.close();

    const QImage reference = go_to(small_path, "0");
    QVERIFY(!reference.isNull());
    const QImage shot = go_to(big_path, "0x2A3B5C7");
    QVERIFY(!shot.isNull());
    shot.save(QCoreApplication::applicationDirPath() + "/gotoendtoend.png");

    // In the small file the marker starts the first row, its first byte selected; the
    // blank cells after it run to the hex view's right edge.
    const QRect first = selected_cell(reference);
    QVERIFY(first.isValid());
    const int column_width = first.width();
    const int row_height = first.height();
    const QRgb base = reference.pixel(first.left() + marker.size() * column_width + 1, first.top());
    int right = first.left() + marker.size() * column_width;
    while (right < reference.width() && reference.pixel(right, first.top()) == base)
        ++right;
    const int bytes_per_row = (right - first.left()) / column_width;
    QVERIFY(bytes_per_row >= marker.size());

    // In the big file the selected byte stands in the top row, and the marker's bytes
    // follow it, into the next row where the row ends.
    const QRect selected = selected_cell(shot);
    QCOMPARE(selected.top(), first.top());
    QCOMPARE(selected.size(), first.size());
    QCOMPARE((selected.left() - first.left()) % column_width, 0);
    const int column = (selected.left() - first.left()) / column_width;
    for (int k = 0; k < marker.size(); ++k) {
        const int index = column + k;
        const QPoint at(first.left() + index % bytes_per_row * column_width,
                        first.top() + index / bytes_per_row * row_height);
        const QImage cell = shot.copy(QRect(at, first.size()));
        const QImage expected = reference.copy(first.translated(k * column_width, 0));
        QVERIFY2(cell == expected, qPrintable(QString("byte %1 of the marker").arg(k)));
    }
}

QTEST_GUILESS_MAIN(TestGoToEndToEnd)
#include "tst_gotoendtoend.moc"
