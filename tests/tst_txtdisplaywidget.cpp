#include "testsettings.h"
#include "viewfixture.h"

#include <QtTest>

class TestTxtDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void spaces_before_any_file();
    void shows_printable_characters();
    void spaces_past_end_of_page();
    void font_size_kept_after_preferences();

private:
    QTemporaryDir dir;
};

void TestTxtDisplayWidget::initTestCase()
{
    isolate_settings();
}

void TestTxtDisplayWidget::init()
{
    clear_settings();
}

void TestTxtDisplayWidget::spaces_before_any_file()
{
    View view;
    view.size_to(16, 4, 16);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 16; ++column)
            QCOMPARE(view.text.cell_text(row, column), QString(" "));
}

void TestTxtDisplayWidget::shows_printable_characters()
{
    const QString path = dir.filePath("all");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int b = 0; b < 256; ++b)
        file.putChar(char(b));
    file.close();

    View view;
    view.size_to(16, 16, 16);
    QVERIFY(view.hex.load_file(path));
    QString shown;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            shown += view.text.cell_text(row, column);
    QString expected;
    for (int b = 0; b < 256; ++b)
        expected += b >= 33 && b <= 126 ? QChar(b) : QChar('.');
    QCOMPARE(shown, expected);
}

void TestTxtDisplayWidget::spaces_past_end_of_page()
{
    const QString path = dir.filePath("short");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ABCDEFGHIJKLMNOPQRS");
    file.close();

    View view;
    view.size_to(16, 4, 16);
    QVERIFY(view.hex.load_file(path));
    QCOMPARE(view.text.cell_text(1, 2), QString("S"));
    QCOMPARE(view.text.cell_text(1, 3), QString(" "));
    QCOMPARE(view.text.cell_text(3, 15), QString(" "));
}

void TestTxtDisplayWidget::font_size_kept_after_preferences()
{
    QSettings().setValue("hexview/fontsize", 14);
    View view;
    QCOMPARE(view.text.font().pointSize(), 14);
    QCOMPARE(view.text.font().family(), QString("Courier"));
    view.hex.update_preferences(1, 20);
    QCOMPARE(view.hex.font().pointSize(), 20);
    QCOMPARE(view.text.font().pointSize(), 14);
}

QTEST_MAIN(TestTxtDisplayWidget)
#include "tst_txtdisplaywidget.moc"
