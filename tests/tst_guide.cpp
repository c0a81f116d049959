#include "dumprun.h"

#include <QRegularExpression>
#include <QtTest>

// Runs every description of the structure-language guide through kestrix-dump and compares
// what it gives with what the guide shows beside it, so the guide cannot drift from the
// program. The guide's fenced blocks say what they hold by the word after the fence.
class TestGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocks_are_known();
    void examples_data();
    void examples();

private:
    struct Block
    {
        QString word;
        // The lines inside the fences, each ended by a line feed.
        QByteArray text;
        int line = 0;
    };

    QList<Block> blocks;
    QTemporaryDir dir;
};

// The JSON text without the white space outside its strings, as kestrix-dump writes it.
static QByteArray compact(const QByteArray &json)
{
    QByteArray result;
    bool in_string = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (in_string && c == '\\') {
            result += json.mid(i, 2);
            ++i;
            continue;
        }
        if (c == '"')
            in_string = !in_string;
        if (in_string || !QChar::isSpace(uchar(c)))
            result += c;
    }
    return result;
}

void TestGuide::initTestCase()
{
    QFile guide(KESTRIX_GUIDE);
    QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(guide.fileName()));
    const QList<QByteArray> lines = guide.readAll().split('\n');
    Block *open = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("```")) {
            if (open) {
                open = nullptr;
            } else {
                blocks.append({QString::fromUtf8(line.mid(3).trimmed()), QByteArray(), i + 1});
                open = &blocks.last();
            }
        } else if (open) {
            open->text += line + '\n';
        }
    }
    QVERIFY2(!open, "a block is not closed");
}

// Every block is one the test runs, in a place where it belongs to a description, so that
// no example of the guide goes unchecked.
void TestGuide::blocks_are_known()
{
    static const QStringList results = {"bytes", "output", "json", "csv", "error"};
    static const QRegularExpression hex_bytes("\\A(?:[0-9A-F]{2}\\s+)*\\z");
    QStringList seen;
    int descriptions = 0;
    for (const Block &block : blocks) {
        const QByteArray where = "line " + QByteArray::number(block.line);
        if (block.word == "kestrix") {
            seen = QStringList{block.word};
            ++descriptions;
        } else if (block.word == "grammar") {
            seen.clear();
        } else {
            QVERIFY2(results.contains(block.word), where + ": unknown block");
            QVERIFY2(seen.contains("kestrix"), where + ": no description before it");
            QVERIFY2(!seen.contains(block.word), where + ": given twice");
            QVERIFY2(!seen.contains("error") && (block.word != "error" || seen.size() == 1),
                     where + ": an error goes alone with its description");
            seen << block.word;
        }
        if (block.word == "bytes")
            QVERIFY2(hex_bytes.match(QString::fromUtf8(block.text)).hasMatch(), where);
    }
    QVERIFY(descriptions >= 20);
}

void TestGuide::examples_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("error");

    for (int i = 0; i < blocks.size(); ++i) {
        if (blocks.at(i).word != "kestrix")
            continue;
        QMap<QString, QByteArray> shown;
        for (int j = i + 1;
             j < blocks.size() && blocks.at(j).word != "kestrix" && blocks.at(j).word != "grammar";
             ++j)
            shown.insert(blocks.at(j).word, blocks.at(j).text);
        QTest::addRow("line %d", blocks.at(i).line)
            << blocks.at(i).text << QByteArray::fromHex(shown.value("bytes"))
            << shown.value("output") << shown.value("json") << shown.value("csv")
            << shown.value("error");
    }
}

void TestGuide::examples()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, error);

    const QString description_path = write_file(dir, "description", description);
    const QString data_path = write_file(dir, "data", bytes);
    const DumpRun text = run_dump({description_path, data_path});
    if (!error.isNull()) {
        QCOMPARE(text.err, error);
        QCOMPARE(text.status, 1);
        return;
    }
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(text.status, 0);
    if (!output.isNull())
        QCOMPARE(text.out, output);
    if (!json.isNull()) {
        const DumpRun document = run_dump({"--json", description_path, data_path});
        QCOMPARE(document.err, QByteArray());
        QCOMPARE(document.out, compact(json) + '\n');
    }
    if (!csv.isNull()) {
        const DumpRun rows = run_dump({"--csv", "--records", "all", description_path, data_path});
        QCOMPARE(rows.err, QByteArray());
        QCOMPARE(rows.out, QByteArray(csv).replace("\n", "\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestGuide)
#include "tst_guide.moc"
