#include "datahighlighter.h"
#include "syntaxhighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// The data highlighter's rules as first written, unanchored: too slow for long lines, they
// are the reference for the colours of short ones.
class OriginalDataHighlighter : public QSyntaxHighlighter
{
public:
    explicit OriginalDataHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
    {
        QTextCharFormat quoted;
        quoted.setForeground(Qt::darkBlue);
        QTextCharFormat name;
        name.setForeground(Qt::blue);
        name.setFontItalic(true);
        QTextCharFormat number;
        number.setForeground(Qt::black);
        number.setFontWeight(QFont::Bold);
        rules = {
            {QRegExp("\".*\";"), quoted}, {QRegExp(".+(?=:)"), name}, {QRegExp("\\d+"), number}};
    }

protected:
    void highlightBlock(const QString &text) override
    {
        for (const auto &[pattern, format] : rules) {
            int index = pattern.indexIn(text);
            while (index >= 0) {
                const int length = pattern.matchedLength();
                setFormat(index, length, format);
                index = pattern.indexIn(text, index + length);
            }
        }
    }

private:
    QVector<QPair<QRegExp, QTextCharFormat>> rules;
};

// Formats are compared as "start+length colour [bold] [italic]" per block, in text order.
class TestHighlighters : public QObject
{
    Q_OBJECT

private slots:
    void syntax_highlighter_data();
    void syntax_highlighter();
    void syntax_highlighter_follows_edits();
    void data_highlighter_data();
    void data_highlighter();
    void data_highlighter_as_first_written();

private:
    static QStringList spans(const QTextDocument &document);
    static QList<int> states(const QTextDocument &document);
};

// One entry per block: its coloured ranges joined by ", ".
QStringList TestHighlighters::spans(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QStringList ranges;
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            QString text = QStringLiteral("%1+%2 %3")
                               .arg(range.start)
                               .arg(range.length)
                               .arg(range.format.foreground().color().name());
            if (range.format.fontWeight() == QFont::Bold)
                text += " bold";
            if (range.format.fontItalic())
                text += " italic";
            ranges << text;
        }
        blocks << ranges.join(", ");
    }
    return blocks;
}

QList<int> TestHighlighters::states(const QTextDocument &document)
{
    QList<int> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        result << block.userState();
    return result;
}

static const QString keyword = "#000080 bold";
static const QString number = "#000000 bold";
static const QString gray = "#a0a0a4";
static const QString red = "#ff0000";

void TestHighlighters::syntax_highlighter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("block_states");

    QTest::newRow("field") << "uint(32) header;"
                           << QStringList{"0+4 " + keyword + ", 5+2 " + number} << QList<int>{0};
    QTest::newRow("digits inside words")
        << "uint32 header2" << QStringList{"4+2 " + number + ", 13+1 " + number} << QList<int>{0};
    QTest::newRow("whole words only")
        << "int uint print structs struct array string"
        << QStringList{"0+3 " + keyword + ", 4+4 " + keyword + ", 23+6 " + keyword + ", 30+5 " +
                       keyword + ", 36+6 " + keyword}
        << QList<int>{0};
    QTest::newRow("capitals are no keyword") << "Struct UINT" << QStringList{""} << QList<int>{0};
    QTest::newRow("line comment") << "x // uint 5" << QStringList{"2+9 " + gray} << QList<int>{0};
    QTest::newRow("block comment over lines")
        << "a /* uint\nstill 7\nend */ uint 3"
        << QStringList{"2+7 " + red, "0+7 " + red,
                       "0+6 " + red + ", 7+4 " + keyword + ", 12+1 " + number}
        << QList<int>{1, 1, 0};
    QTest::newRow("slash star slash is complete")
        << "/*/\nuint" << QStringList{"0+3 " + red, "0+4 " + keyword} << QList<int>{0, 0};
    QTest::newRow("block comment inside line comment")
        << "// a /* b\nuint 1\n*/ 2"
        << QStringList{"0+5 " + gray + ", 5+4 " + red, "0+6 " + red,
                       "0+2 " + red + ", 3+1 " + number}
        << QList<int>{1, 1, 0};
    QTest::newRow("two block comments on one line")
        << "/* a */ uint /* b */"
        << QStringList{"0+7 " + red + ", 8+4 " + keyword + ", 13+7 " + red} << QList<int>{0};
}

void TestHighlighters::syntax_highlighter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, block_states);

    QTextDocument document(text);
    new SyntaxHighlighter(&document);
    // The first pass waits for the event loop, as it does in the editor.
    QCoreApplication::processEvents();
    QCOMPARE(spans(document), expected);
    QCOMPARE(states(document), block_states);
}

// Closing a comment on an earlier line uncolours the lines after it.
void TestHighlighters::syntax_highlighter_follows_edits()
{
    QTextDocument document("/* a\nuint b;\nint c;");
    // A document reports its edits only once it has a layout, as it has inside a text edit.
    document.documentLayout();
    new SyntaxHighlighter(&document);
    QCoreApplication::processEvents();
    QCOMPARE(spans(document), QStringList({"0+4 " + red, "0+7 " + red, "0+6 " + red}));

    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(" */");
    QCOMPARE(spans(document), QStringList({"0+7 " + red, "0+4 " + keyword, "0+3 " + keyword}));
    QCOMPARE(states(document), QList<int>({0, 0, 0}));
}

static const QString quoted = "#000080";
static const QString name = "#0000ff italic";

void TestHighlighters::data_highlighter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("string field") << " tag: \"CDE\";"
                                  << QStringList{"0+4 " + name + ", 6+6 " + quoted};
    QTest::newRow("digits in a value")
        << " id: 12AB;" << QStringList{"0+3 " + name + ", 5+2 " + number};
    QTest::newRow("digits inside a name")
        << " field2x: 7;"
        << QStringList{"0+6 " + name + ", 6+1 " + number + ", 7+1 " + name + ", 10+1 " + number};
    QTest::newRow("digits inside a quoted value")
        << " t: \"a1\";"
        << QStringList{"0+2 " + name + ", 4+2 " + quoted + ", 6+1 " + number + ", 7+2 " + quoted};
    QTest::newRow("colon inside a quoted value")
        << " t: \"a:b\";" << QStringList{"0+6 " + name + ", 6+4 " + quoted};
    QTest::newRow("struct lines") << "rec {\n inner {\n};" << QStringList{"", "", ""};
    QTest::newRow("struct name with digits") << "top1 {" << QStringList{"3+1 " + number};
    QTest::newRow("lone colon first") << ":x" << QStringList{""};
    QTest::newRow("colon first and second") << "::x" << QStringList{"0+1 " + name};
    // A search from each position to the line's end would take hours on these lines.
    QTest::newRow("million spaces, no colon")
        << QString(1000000, ' ') + "deep {" << QStringList{""};
    QTest::newRow("million characters after the colon")
        << " aa: " + QString(1000000, 'x') + ";" << QStringList{"0+3 " + name};
    QTest::newRow("100000 quotation marks, no closing")
        << " aa: " + QString("\"x").repeated(100000) << QStringList{"0+3 " + name};
    QTest::newRow("100000 quotation marks, closed")
        << " aa: " + QString("\"x").repeated(100000) + "\";"
        << QStringList{"0+3 " + name + ", 5+200002 " + quoted};
}

void TestHighlighters::data_highlighter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    QTextDocument document(text);
    new DataHighlighter(&document);
    QCoreApplication::processEvents();
    QCOMPARE(spans(document), expected);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        QCOMPARE(block.userState(), 0);
}

// Random short lines of the characters the rules look for colour as the rules first
// written colour them.
void TestHighlighters::data_highlighter_as_first_written()
{
    const QString characters = "\"\";: a1\t";
    QRandomGenerator random(17);
    QStringList lines;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        for (int length = random.bounded(14); length > 0; --length)
            line += characters.at(random.bounded(characters.size()));
        lines << line;
    }
    QTextDocument document(lines.join('\n'));
    QTextDocument original(document.toPlainText());
    new DataHighlighter(&document);
    new OriginalDataHighlighter(&original);
    QCoreApplication::processEvents();
    QCOMPARE(spans(document), spans(original));
}

QTEST_MAIN(TestHighlighters)
#include "tst_highlighters.moc"
