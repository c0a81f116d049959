#include "parser.h"
#include "struct.h"

#include <QtTest>
#include <memory>

class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void renders_data();
    void renders();
    void unfilled_fields_are_empty();
    void set_data_copies_and_overwrites();
    void thousand_levels();

private:
    static std::unique_ptr<Struct> parse(const QString &text);
};

std::unique_ptr<Struct> TestStatements::parse(const QString &text)
{
    RDParser::Parser parser;
    return std::unique_ptr<Struct>(parser.parse(text));
}

void TestStatements::sizes_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("too_large");

    QTest::newRow("empty") << "" << quint64(0) << false;
    QTest::newRow("length reference covers nothing")
        << "uint(2) aa; string[:aa] bb;" << quint64(2) << false;
    QTest::newRow("nested adds up")
        << "uint(2) aa; struct { string[3] bb; struct { } cc; } dd;" << quint64(5) << false;
    QTest::newRow("largest field") << "uint(2147483647) aa;" << quint64(2147483647) << false;
    QTest::newRow("field of 2^31") << "array[2147483648] aa;" << quint64(2147483648) << true;
    QTest::newRow("field of 2^31 nested")
        << "struct { int(2147483648) aa; } bb;" << quint64(2147483648) << true;
    QTest::newRow("largest total")
        << "uint(2147483647) aa; struct { uint(2147483647) bb; } cc; uint(1) dd;"
        << quint64(4294967295) << false;
    QTest::newRow("total of 2^32 does not wrap")
        << "uint(2147483647) aa; struct { uint(2147483647) bb; } cc; uint(2) dd;"
        << quint64(4294967296) << true;
}

void TestStatements::sizes()
{
    QFETCH(QString, members);
    QFETCH(quint64, size);
    QFETCH(bool, too_large);

    const auto top = parse("struct { " + members + " } st;");
    QCOMPARE(top->size(), size);
    QCOMPARE(top->too_large(), too_large);
}

void TestStatements::renders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rendered");

    const QString record = QStringLiteral("struct {\nuint(2) id;\nstring[3] tag;\n} rec;");
    QTest::newRow("record") << record << QByteArray("ABCDE")
                            << "rec {\n id: AB;\n tag: \"CDE\";\n};\n";
    QTest::newRow("zero byte cuts the value")
        << record << QByteArray("A\0CDE", 5) << "rec {\n id: A;\n tag: \"CDE\";\n};\n";
    QTest::newRow("zero first byte")
        << record << QByteArray("AB\0DE", 5) << "rec {\n id: AB;\n tag: \"\";\n};\n";
    QTest::newRow("invalid UTF-8")
        << record
        << QByteArray("A\xff"
                      "C\xc3\xa9")
        << QString::fromUtf8("rec {\n id: A\xef\xbf\xbd;\n tag: \"C\xc3\xa9\";\n};\n");
    QTest::newRow("nested")
        << "struct {\nuint(1) aa;\nstruct {\nuint(1) bb;\nstruct {\nuint(1) cc;\n} deep;\n"
           "uint(1) dd;\n} mid;\nuint(1) ee;\n} top;"
        << QByteArray("abcde")
        << "top {\n aa: a;\n mid {\n   bb: b;\n   deep {\n     cc: c;\n  };\n   dd: d;\n };\n"
           " ee: e;\n};\n";
    QTest::newRow("empty structure") << "struct { } ab;" << QByteArray() << "ab {\n};\n";
    QTest::newRow("zero-size fields") << "struct { uint() aa; string[:aa] bb; } st;" << QByteArray()
                                      << "st {\n aa: ;\n bb: \"\";\n};\n";
}

void TestStatements::renders()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rendered);

    const auto top = parse(text);
    QCOMPARE(top->size(), quint64(bytes.size()));
    top->set_data(bytes.constData());
    QCOMPARE(top->to_string(0), rendered);
}

void TestStatements::unfilled_fields_are_empty()
{
    const auto top = parse("struct { uint(2) aa; string[3] bb; } st;");
    QCOMPARE(top->to_string(0), QString("st {\n aa: ;\n bb: \"\";\n};\n"));
}

void TestStatements::set_data_copies_and_overwrites()
{
    const auto top = parse("struct { uint(2) aa; struct { string[2] bb; } cc; } st;");
    QByteArray bytes("abcd");
    top->set_data(bytes.constData());
    bytes.fill('z');
    QCOMPARE(top->to_string(0), QString("st {\n aa: ab;\n cc {\n   bb: \"cd\";\n };\n};\n"));

    top->set_data(bytes.constData());
    QCOMPARE(top->to_string(0), QString("st {\n aa: zz;\n cc {\n   bb: \"zz\";\n };\n};\n"));
}

void TestStatements::thousand_levels()
{
    const int depth = RDParser::Parser::max_depth;
    const auto top = parse(QStringLiteral("struct {\nuint(1) aa;\n").repeated(depth) +
                           QStringLiteral("} ab;\n").repeated(depth));
    QCOMPARE(top->size(), quint64(depth));
    QVERIFY(!top->too_large());

    top->set_data(QByteArray(depth, 'x').constData());
    const QString text = top->to_string(0);
    QCOMPARE(text.count("aa: x;\n"), depth);
    // Inside a structure rendered at indentation n, fields sit 2n + 1 spaces deep.
    QVERIFY(text.contains('\n' + QString(2 * (depth - 1) + 1, ' ') + "aa: x;\n"));
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
