#include "trtable.h"

#include <QtTest>

class TestTrTable : public QObject
{
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
};

void TestTrTable::translates_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<char>("printable");

    QTest::newRow("zero") << 0 << "00" << '.';
    QTest::newRow("line feed") << 10 << "0A" << '.';
    QTest::newRow("unit separator") << 31 << "1F" << '.';
    QTest::newRow("space") << 32 << "20" << '.';
    QTest::newRow("first visible") << 33 << "21" << '!';
    QTest::newRow("letter A") << 0x41 << "41" << 'A';
    QTest::newRow("last visible") << 126 << "7E" << '~';
    QTest::newRow("delete") << 127 << "7F" << '.';
    QTest::newRow("high bit") << 128 << "80" << '.';
    QTest::newRow("last") << 255 << "FF" << '.';
}

void TestTrTable::translates()
{
    QFETCH(int, byte);
    QFETCH(QString, hex);
    QFETCH(char, printable);

    TrTable table;
    QCOMPARE(table.hex[byte], hex);
    QCOMPARE(table.printable[byte], printable);
}

QTEST_GUILESS_MAIN(TestTrTable)
#include "tst_trtable.moc"
