#include "hexwidget.h"
#include "kestrixwindow.h"
#include "testsettings.h"
#include "txtdisplaywidget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

// A settings store written by hand, by another version or by a broken disk: whatever it
// holds, the window starts, shows a file, scrolls, paints and closes.
class TestHostileSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void window_stays_usable_data();
    void window_stays_usable();

private:
    QTemporaryDir dir;
    QString path;
};

void TestHostileSettings::initTestCase()
{
    isolate_settings();
    path = dir.filePath("data");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20000; ++i)
        file.putChar(char(i % 251));
}

void TestHostileSettings::init()
{
    clear_settings();
}

void TestHostileSettings::window_stays_usable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    const QStringList keys = {"window/size",
                              "window/position",
                              "window/max_recently_open",
                              "window/recently_open",
                              "hexview/bytes_per_column",
                              "hexview/fontsize",
                              "hexview/display_textview"};
    for (const QString &key : keys) {
        const QByteArray name = key.toUtf8();
        QTest::newRow(name + " not a number") << key << QVariant("many");
        QTest::newRow(name + " empty") << key << QVariant("");
        QTest::newRow(name + " negative") << key << QVariant(-1);
        QTest::newRow(name + " most negative") << key << QVariant(INT_MIN);
        QTest::newRow(name + " huge") << key << QVariant(INT_MAX);
        QTest::newRow(name + " past 64 bits") << key << QVariant("99999999999999999999999");
        QTest::newRow(name + " list") << key << QVariant(QStringList{"12", "34"});
    }

    QTest::newRow("bytes_per_column 0") << "hexview/bytes_per_column" << QVariant(0);
    QTest::newRow("bytes_per_column 255") << "hexview/bytes_per_column" << QVariant(255);
    QTest::newRow("bytes_per_column 256") << "hexview/bytes_per_column" << QVariant(256);
    QTest::newRow("fontsize 0") << "hexview/fontsize" << QVariant(0);
    QTest::newRow("fontsize 500") << "hexview/fontsize" << QVariant(500);
    QTest::newRow("size negative") << "window/size" << QVariant(QSize(-500, -500));
    QTest::newRow("size zero") << "window/size" << QVariant(QSize(0, 0));
    QTest::newRow("size huge") << "window/size" << QVariant(QSize(INT_MAX, INT_MAX));
    QTest::newRow("position far away") << "window/position" << QVariant(QPoint(INT_MIN, INT_MAX));

    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many << QString("/nowhere/file%1").arg(i);
    QTest::newRow("10,000 recent files") << "window/recently_open" << QVariant(many);
    QTest::newRow("recent files with line feeds")
        << "window/recently_open" << QVariant(QStringList{"/tmp/a\nb", "\n", "\r\n\t"});
    QTest::newRow("recent files not strings")
        << "window/recently_open"
        << QVariant(QVariantList{QSize(3, 4), 5, QByteArray("\xff\x00\xfe", 3), QVariantList{1}});
}

void TestHostileSettings::window_stays_usable()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);

    QSettings().setValue(key, value);
    KestrixWindow window;
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QVERIFY(QRect(window.pos(), window.size().expandedTo(QSize(1, 1))).intersects(desktop));
    QCOMPARE(window.size().boundedTo(desktop.size()), window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grab();

    window.open_file(path);
    HexWidget *hex = window.hex_widget;
    QVERIFY(hex->file);
    auto *bar = window.findChild<QScrollBar *>();
    bar->setValue(bar->maximum());
    QWheelEvent wheel(QPointF(5, 5), QPointF(hex->mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hex, &wheel);
    window.grab();
    window.findChild<QMenu *>("menuOpen_Recent")->grab();

    // The dialog's spin boxes bring every value back into its range, and OK stores those.
    window.show_preferences();
    auto *dialog = window.findChild<QDialog *>("Preferences");
    dialog->grab();
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(hex->bytes_per_column >= 1 && hex->bytes_per_column <= 8);
    QVERIFY(hex->font().pointSize() >= 8 && hex->font().pointSize() <= 22);

    window.resize(800, 600);
    bar->setValue(0);
    QVERIFY(hex->columns > 0 && hex->rows > 0);
    QCOMPARE(hex->column_text(0).left(2), QString("00"));
    window.grab();
    QVERIFY(window.close());
}

QTEST_MAIN(TestHostileSettings)
#include "tst_hostilesettings.moc"
