#include "parser.h"

#include <QtTest>

// Reaches the private lexer of RDParser::Parser as a friend.
class TestLexer : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void end_of_input_repeats();

private:
    static QStringList lex(const QString &text);
};

// Every token up to and including the end of input, as "kind 'text' line:offset".
QStringList TestLexer::lex(const QString &text)
{
    RDParser::Parser parser;
    parser.input = text;
    QStringList tokens;
    do {
        parser.next_token();
        tokens << QStringLiteral("%1 '%2' %3:%4")
                      .arg(parser.current_kind)
                      .arg(parser.current_text)
                      .arg(parser.line)
                      .arg(parser.offset);
    } while (parser.current_kind != RDParser::Parser::End && tokens.size() < 100);
    return tokens;
}

void TestLexer::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << "" << QStringList{"16 '' 1:1"};
    QTest::newRow("uint(32)") << "uint(32)"
                              << QStringList{"12 'uint' 1:4", "3 '(' 1:5", "7 '32' 1:7",
                                             "4 ')' 1:8", "16 '' 1:9"};
    QTest::newRow("punctuation and keywords")
        << "{}()[];,: string array struct int uint"
        << QStringList{"1 '{' 1:1",     "2 '}' 1:2",       "3 '(' 1:3",      "4 ')' 1:4",
                       "5 '[' 1:5",     "6 ']' 1:6",       "13 ';' 1:7",     "14 ',' 1:8",
                       "15 ':' 1:9",    "8 'string' 1:16", "9 'array' 1:22", "10 'struct' 1:29",
                       "11 'int' 1:33", "12 'uint' 1:38",  "16 '' 1:39"};
    QTest::newRow("underscore word") << "my_field" << QStringList{"0 'my_field' 1:8", "16 '' 1:9"};
    QTest::newRow("underscore first") << "_x" << QStringList{"0 '_x' 1:2", "16 '' 1:3"};
    QTest::newRow("lone underscore") << "_" << QStringList{"17 '_' 1:1", "16 '' 1:2"};
    QTest::newRow("one letter") << "x" << QStringList{"17 'x' 1:1", "16 '' 1:2"};
    QTest::newRow("two letters") << "xy" << QStringList{"0 'xy' 1:2", "16 '' 1:3"};
    QTest::newRow("digit at end") << "tlen2" << QStringList{"7 'tlen2' 1:5", "16 '' 1:6"};
    QTest::newRow("digits first") << "12ab" << QStringList{"7 '12ab' 1:4", "16 '' 1:5"};
    QTest::newRow("capitalised keyword")
        << "Struct UINT" << QStringList{"0 'Struct' 1:6", "0 'UINT' 1:11", "16 '' 1:12"};
    QTest::newRow("non-ASCII first letter") << "éa" << QStringList{"17 'éa' 1:2", "16 '' 1:3"};
    QTest::newRow("two slashes") << "//" << QStringList{"17 '/' 1:1", "17 '/' 1:2", "16 '' 1:3"};
    // The end of input peeks as NUL, itself an "other" character, so a run of them at the
    // end goes on to read past it.
    QTest::newRow("run of other characters")
        << "a<=b$+"
        << QStringList{"17 'a' 1:1", "17 '<=' 1:3", "17 'b' 1:4", "17 '$+' 1:7", "16 '' 1:8"};
    QTest::newRow("dash is punctuation")
        << "ab-cd" << QStringList{"0 'ab' 1:2", "17 '-' 1:3", "0 'cd' 1:5", "16 '' 1:6"};
    QTest::newRow("tabs and line feeds")
        << "\tab \t\n\tcd;\n\n"
        << QStringList{"0 'ab' 1:3", "0 'cd' 2:3", "13 ';' 2:4", "16 '' 4:1"};
    QTest::newRow("carriage return keeps the line")
        << "ab\r\ncd\rxy" << QStringList{"0 'ab' 1:2", "0 'cd' 2:2", "0 'xy' 2:5", "16 '' 2:6"};
    QTest::newRow("no-break space separates")
        << QString("ab") + QChar(0x00a0) + "cd"
        << QStringList{"0 'ab' 1:2", "0 'cd' 1:5", "16 '' 1:6"};
    QTest::newRow("outside the basic plane counts two units")
        << QString::fromUtf8("ab\xf0\x9f\x98\x80"
                             "cd")
        << QStringList{"0 'ab' 1:2", QString::fromUtf8("17 '\xf0\x9f\x98\x80' 1:4"), "0 'cd' 1:6",
                       "16 '' 1:7"};
    QTest::newRow("word at the very end")
        << "} once" << QStringList{"2 '}' 1:1", "0 'once' 1:6", "16 '' 1:7"};
}

void TestLexer::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    QCOMPARE(lex(text), expected);
}

void TestLexer::end_of_input_repeats()
{
    RDParser::Parser parser;
    parser.input = QStringLiteral("ab");
    parser.next_token();
    for (quint32 offset = 3; offset <= 5; ++offset) {
        parser.next_token();
        QCOMPARE(parser.current_kind, int(RDParser::Parser::End));
        QCOMPARE(parser.current_text, QString());
        QCOMPARE(parser.offset, offset);
    }
}

QTEST_GUILESS_MAIN(TestLexer)
#include "tst_lexer.moc"
