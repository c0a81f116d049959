#include "numericstatement.h"
#include "parser.h"
#include "parserexception.h"
#include "stringstatement.h"
#include "struct.h"

#include <QtTest>
#include <memory>

class TestParser : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void fails_data();
    void fails();
    void nesting_limit_data();
    void nesting_limit();
    void parses_again();
    void exception_copies();

private:
    static QString describe(const StructStatement *statement);
    static QString nested(int depth, const QString &inner, const QString &closing);
};

// A compact picture of a tree, e.g. "st{uint(4)ab string[:tlen]s}".
QString TestParser::describe(const StructStatement *statement)
{
    if (auto structure = dynamic_cast<const Struct *>(statement)) {
        QStringList members;
        for (const StructStatement *member : structure->statements)
            members << describe(member);
        return structure->name + '{' + members.join(' ') + '}';
    }
    if (auto numeric = dynamic_cast<const NumericStatement *>(statement))
        return QStringLiteral("%1(%2)%3")
            .arg(numeric->is_unsigned ? "uint" : "int")
            .arg(numeric->length)
            .arg(numeric->name);
    auto string = static_cast<const StringStatement *>(statement);
    const QString count = string->length_field.isEmpty() ? QString::number(string->length)
                                                         : ':' + string->length_field;
    return QStringLiteral("string[%1]%2").arg(count, string->name);
}

// `depth` structures, one per line, around `inner`, each closed by `closing`.
QString TestParser::nested(int depth, const QString &inner, const QString &closing)
{
    return QStringLiteral("struct {\n").repeated(depth) + inner + closing.repeated(depth);
}

void TestParser::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");

    QTest::newRow("empty structure") << "struct { } ab;"
                                     << "ab{}";
    QTest::newRow("no spaces") << "struct{uint(1)aa;int(2)bb;}ab;"
                               << "ab{uint(1)aa int(2)bb}";
    QTest::newRow("header example")
        << "struct {\nuint(32) header;\nuint(16) tlen;\nstring[:tlen] title;\n} once;"
        << "once{uint(32)header uint(16)tlen string[:tlen]title}";
    QTest::newRow("array is a string") << "struct { array[3] ab; string[3] cd; } st;"
                                       << "st{string[3]ab string[3]cd}";
    QTest::newRow("empty count") << "struct { uint() ab; } st;"
                                 << "st{uint(0)ab}";
    QTest::newRow("count that does not convert") << "struct { uint(4x) ab; } st;"
                                                 << "st{uint(0)ab}";
    QTest::newRow("largest count") << "struct { int(4294967295) ab; } st;"
                                   << "st{int(4294967295)ab}";
    QTest::newRow("count past the largest")
        << "struct { uint(4294967296) ab; string[4294967296] cd; } st;"
        << "st{uint(0)ab string[0]cd}";
    QTest::newRow("zero counts and duplicate names")
        << "struct { uint(0) ab; string[0] ab; string[:nowhere] ab; } st;"
        << "st{uint(0)ab string[0]ab string[:nowhere]ab}";
    QTest::newRow("nested") << "struct { struct { uint(1) aa; } inner; uint(1) bb; } outer;"
                            << "outer{inner{uint(1)aa} uint(1)bb}";
    QTest::newRow("trailing text ignored") << "struct {} ab; } ) ]] struct {"
                                           << "ab{}";
}

void TestParser::parses()
{
    QFETCH(QString, text);
    QFETCH(QString, tree);

    RDParser::Parser parser;
    std::unique_ptr<Struct> top(parser.parse(text));
    QCOMPARE(describe(top.get()), tree);
}

void TestParser::fails_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << ""
                           << "Got '' at line:1 offset: 1 expected 'struct'\n";
    QTest::newRow("capitalised keyword") << "Struct {} ab;"
                                         << "Got 'Struct' at line:1 offset: 6 expected 'struct'\n";
    QTest::newRow("no brace") << "struct ( } ab;"
                              << "Got '(' at line:1 offset: 8 expected '{'\n";
    QTest::newRow("one-character name") << "struct { } a;"
                                        << "Got 'a' at line:1 offset: 12 expected '<identifier>'\n";
    QTest::newRow("name with a digit") << "struct { } a1;"
                                       << "Got 'a1' at line:1 offset: 13 expected '<identifier>'\n";
    QTest::newRow("word count") << "struct { uint(xy) ab; } st;"
                                << "Got 'xy' at line:1 offset: 16 expected ')'\n";
    QTest::newRow("numeric without parenthesis") << "struct { uint 4) ab; } st;"
                                                 << "Got '4' at line:1 offset: 15 expected '('\n";
    QTest::newRow("string without count") << "struct { string[] ab; } st;"
                                          << "Got ']' at line:1 offset: 17 expected '<number>'\n";
    QTest::newRow("number as length reference")
        << "struct { string[:3] ab; } st;"
        << "Got '3' at line:1 offset: 18 expected '<identifier>'\n";
    QTest::newRow("unclosed bracket") << "struct { string[3) ab; } st;"
                                      << "Got ')' at line:1 offset: 18 expected ']'\n";
    QTest::newRow("unknown member type") << "struct { foo(4) ab; } st;"
                                         << "Got 'foo' at line:1 offset: 12 expected 'struct'\n";
    QTest::newRow("other characters as member")
        << "struct { <= } ab;"
        << "Got '<=' at line:1 offset: 11 expected 'struct'\n";
    QTest::newRow("comma") << "struct { uint(4) ab, cd; } st;"
                           << "Got ',' at line:1 offset: 20 expected ';'\n";
    QTest::newRow("no final semicolon") << "struct { uint(4) ab; } once"
                                        << "Got '' at line:1 offset: 28 expected ';'\n";
    QTest::newRow("no name") << "struct { uint(4) ab; }"
                             << "Got '' at line:1 offset: 23 expected '<identifier>'\n";
    QTest::newRow("unclosed structure") << "struct {\n uint(4) ab;\n"
                                        << "Got '' at line:3 offset: 1 expected 'struct'\n";
    QTest::newRow("parentheses for a string")
        << "struct {\nuint(32) header;\nuint(16) tlen;\nstring(:tlen) title;\n} once;"
        << "Got '(' at line:4 offset: 7 expected '['\n";
    // Fails deep inside a half-built tree: the sanitizer build reports any statement leaked.
    QTest::newRow("fails inside nested members")
        << "struct { uint(1) aa; struct { string[2] bb; struct { uint(3) cc; int("
        << "Got '' at line:1 offset: 70 expected ')'\n";
}

void TestParser::fails()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    RDParser::Parser parser;
    try {
        delete parser.parse(text);
        QFAIL("parse did not throw");
    } catch (const RDParser::ParserException &exception) {
        QCOMPARE(exception.message, message);
    }
}

void TestParser::nesting_limit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString field = QStringLiteral("uint(1) aa;\n");
    const QString closing = QStringLiteral("} ab;\n");
    QTest::newRow("1000 levels") << nested(1000, field, closing) << QString();
    QTest::newRow("1001 levels")
        << nested(1001, field, closing)
        << "Got 'struct' at line:1001 offset: 6 nested deeper than 1000 levels\n";
    QTest::newRow("1001st level at the end")
        << nested(1000, QString(), QString())
        << "Got '' at line:1001 offset: 1 nested deeper than 1000 levels\n";
}

void TestParser::nesting_limit()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    RDParser::Parser parser;
    try {
        std::unique_ptr<Struct> top(parser.parse(text));
        QCOMPARE(QString(), message);
    } catch (const RDParser::ParserException &exception) {
        QCOMPARE(exception.message, message);
    }
}

void TestParser::parses_again()
{
    RDParser::Parser parser;
    QVERIFY_EXCEPTION_THROWN(parser.parse(nested(3, "\n", QString())), RDParser::ParserException);
    try {
        delete parser.parse(QStringLiteral("struct { } a;"));
        QFAIL("parse did not throw");
    } catch (const RDParser::ParserException &exception) {
        QCOMPARE(exception.message,
                 QString("Got 'a' at line:1 offset: 12 expected '<identifier>'\n"));
    }
    std::unique_ptr<Struct> top(parser.parse(QStringLiteral("struct { } ab;")));
    QCOMPARE(describe(top.get()), QString("ab{}"));
}

void TestParser::exception_copies()
{
    const RDParser::ParserException exception(QStringLiteral("Got '' at line:1 offset: 1\n"));
    std::unique_ptr<RDParser::ParserException> copy(exception.clone());
    QCOMPARE(copy->message, exception.message);
    try {
        copy->raise();
        QFAIL("raise did not throw");
    } catch (const RDParser::ParserException &raised) {
        QCOMPARE(raised.message, exception.message);
    }
}

QTEST_GUILESS_MAIN(TestParser)
#include "tst_parser.moc"
