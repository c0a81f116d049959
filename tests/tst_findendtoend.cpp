#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "selectedcell.h"
#include "xsession.h"

// Find on the real program under a virtual X display, as a user does it: Ctrl+F, typing the
// marker, Enter. The marker's first byte must then stand where Go to Offset shows it, on the
// same page, with all of the marker's bytes selected after it. (The status bar's text is
// compared in tst_find, on the same file.)
class TestFindEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void find_selects_the_marker();

private:
    QImage find(const QString &path);
    QImage go_to(const QString &path);
    // Starts the program on path with the pointer outside its window; empty on failure.
    QString start(QProcess *kestrix, const QString &path);
    // Takes a screenshot of the window active, with the pointer where start put it.
    QImage shoot(const QString &window);

    XSession x;
    QTemporaryDir dir;
};

namespace {
const QByteArray marker = "NEEDLE-7f3a";
const qint64 marker_offset = 0x2A3B5C7;
const QStringList pointer_at_rest = {"mousemove", "1200", "780"};

// A background pixel of the cell of the marker's last byte in the hex view, from a shot whose
// selection is the marker, where first is the cell of its first byte. Glyphs are drawn in
// other colours, so the cells are followed along their top edge.
QPoint last_cell(const QImage &shot, const QRect &first)
{
    const int y = first.top() + 1;
    int right = first.left();
    while (right < shot.width() && is_link_colour(shot.pixel(right, y)))
        ++right;
    const int in_top_row = (right - first.left()) / first.width();
    if (in_top_row >= marker.size())
        return QPoint(first.left() + (marker.size() - 1) * first.width() + 1, y);
    // The rest runs on from the grid's first column in the next row.
    const int next_y = y + first.height();
    int left = 0;
    while (left < shot.width() && !is_link_colour(shot.pixel(left, next_y)))
        ++left;
    return QPoint(left + (marker.size() - 1 - in_top_row) * first.width() + 1, next_y);
}
} // namespace

void TestFindEndToEnd::initTestCase()
{
    QVERIFY2(x.start(), "Xvfb is not installed or did not start");
    QDir().mkpath(dir.filePath("config/Brindlemoor"));
    QFile settings(dir.filePath("config/Brindlemoor/Kestrix.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[window]\nsize=@Size(900 500)\nposition=@Point(0 0)\n");
}

void TestFindEndToEnd::cleanupTestCase()
{
    x.stop();
}

QString TestFindEndToEnd::start(QProcess *kestrix, const QString &path)
{
    if (!x.start_kestrix(kestrix, {path}, dir.filePath("config")))
        return QString();
    const QString window = x.wait_for_window("Kestrix v1.0");
    if (window.isEmpty() || !x.xdotool(pointer_at_rest) ||
        !x.xdotool({"windowfocus", "--sync", window}))
        return QString();
    return window;
}

QImage TestFindEndToEnd::shoot(const QString &window)
{
    if (!x.xdotool(pointer_at_rest) || !x.xdotool({"windowfocus", "--sync", window}))
        return QImage();
    QTest::qWait(500);
    return x.screenshot();
}

QImage TestFindEndToEnd::find(const QString &path)
{
    QProcess kestrix;
    const QString window = start(&kestrix, path);
    QImage shot;
    if (!window.isEmpty() && x.xdotool({"key", "ctrl+f"}) && !x.wait_for_window("Find").isEmpty() &&
        x.xdotool({"type", marker}) && x.xdotool({"key", "Return"})) {
        QTest::qWait(1000);
        // Esc closes the dialog once the search is over.
        if (x.xdotool({"key", "Escape"}))
            shot = shoot(window);
    }
    kestrix.kill();
    kestrix.waitForFinished();
    return shot;
}

QImage TestFindEndToEnd::go_to(const QString &path)
{
    QProcess kestrix;
    const QString window = start(&kestrix, path);
    QImage shot;
    if (!window.isEmpty() && x.xdotool({"key", "ctrl+g"}) &&
        !x.wait_for_window("Go to Offset").isEmpty() && x.xdotool({"type", "0x2A3B5C7"}) &&
        x.xdotool({"key", "Return"}))
        shot = shoot(window);
    kestrix.kill();
    kestrix.waitForFinished();
    return shot;
}

void TestFindEndToEnd::find_selects_the_marker()
{
    QByteArray content(50 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    content.replace(int(marker_offset), marker.size(), marker);
    const QString path = dir.filePath("random");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();

    const QImage found = find(path);
    QVERIFY(!found.isNull());
    found.save(QCoreApplication::applicationDirPath() + "/findendtoend.png");
    const QImage gone_to = go_to(path);
    QVERIFY(!gone_to.isNull());

    // Go to Offset selects the one cell of the marker's first byte; Find's selection starts
    // at the same cell of the same page.
    const QRect first = selected_cell(gone_to);
    QVERIFY(first.isValid());
    QCOMPARE(selected_cell(found).topLeft(), first.topLeft());
    QCOMPARE(selected_cell(found).height(), first.height());
    // Two rows below the marker, the two pages are alike pixel for pixel.
    for (int y = first.top() + 2 * first.height(); y < first.top() + 5 * first.height(); ++y) {
        for (int x = 0; x < found.width(); ++x)
            QCOMPARE(found.pixel(x, y), gone_to.pixel(x, y));
    }
    // Exactly the marker's bytes are selected.
    const QPoint last = last_cell(found, first);
    QVERIFY(is_link_colour(found.pixel(last)));
    QVERIFY(!is_link_colour(found.pixel(last + QPoint(first.width(), 0))));
}

QTEST_GUILESS_MAIN(TestFindEndToEnd)
#include "tst_findendtoend.moc"
