#include "datavisualizer.h"
#include "messageboxcatcher.h"
#include "parser.h"
#include "parserexception.h"
#include "struct.h"
#include "structeditor.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

// Five bytes: "id" takes two, "tag" three.
static const QString record = "struct {\nuint(2) id;\nstring[3] tag;\n} rec;";

class TestStructEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void apply_data();
    void apply();
    void start_offset_data();
    void start_offset();
    void reuses_visualizer_and_moves_highlight();
    void parse_errors_keep_the_last_result();
    void ok_with_parse_error_closes();
    void cancel_applies_nothing();
    void no_file_open();
    void empty_structure_removes_highlight();
    void too_large_data();
    void too_large();
    void hostile_input_data();
    void hostile_input();
    void not_enough_memory();
    void clicked_line_selects_its_bytes();

private:
    void set_input(const QString &description, const QString &offset);
    void click(QDialogButtonBox::StandardButton which);
    QString visualizer_text() const;
    static QString parse_message(const QString &description);

    QTemporaryDir dir;
    QString path;
    View *view = nullptr;
    HexWidget *hex = nullptr;
    StructEditor *editor = nullptr;
};

void TestStructEditor::initTestCase()
{
    isolate_settings();
    path = dir.filePath("data");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

void TestStructEditor::init()
{
    view = new View;
    hex = &view->hex;
    QVERIFY(hex->load_file(path));
    editor = new StructEditor(hex, nullptr);
}

void TestStructEditor::cleanup()
{
    delete editor;
    delete view;
    QVERIFY(shown_boxes().isEmpty());
}

void TestStructEditor::set_input(const QString &description, const QString &offset)
{
    editor->findChild<QTextEdit *>("struct_textedit")->setPlainText(description);
    editor->findChild<QLineEdit *>("start_at")->setText(offset);
}

void TestStructEditor::click(QDialogButtonBox::StandardButton which)
{
    editor->findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
}

QString TestStructEditor::visualizer_text() const
{
    auto *visualizer = editor->findChild<DataVisualizer *>();
    return visualizer ? visualizer->findChild<QTextEdit *>("text_display")->toPlainText()
                      : QString();
}

QString TestStructEditor::parse_message(const QString &description)
{
    try {
        RDParser::Parser parser;
        delete parser.parse(description);
    } catch (const RDParser::ParserException &exception) {
        return exception.message;
    }
    return QString();
}

void TestStructEditor::form()
{
    QCOMPARE(editor->objectName(), QString("StructEditor"));
    QCOMPARE(editor->windowTitle(), QString("Dialog"));
    QCOMPARE(editor->size(), QSize(746, 560));
    QCOMPARE(editor->font().family(), QString("Courier New"));
    QCOMPARE(editor->font().pointSize(), 12);
    auto *start_at = editor->findChild<QLineEdit *>("start_at");
    QCOMPARE(start_at->text(), QString("0"));
    QVERIFY(start_at->inputMask().isEmpty());
    auto *text = editor->findChild<QTextEdit *>("struct_textedit");
    QCOMPARE(text->placeholderText(), QString("struct {}"));
    QCOMPARE(text->toPlainText(),
             QString("struct {\nuint(32) header;\nuint(16) tlen;\nstring(:tlen) title;\n} once;"));
    QVERIFY(editor->isHidden());
}

void TestStructEditor::apply_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<qulonglong>("first");
    QTest::addColumn<qulonglong>("last");

    QTest::newRow("0") << "0"
                       << "rec {\n id: AB;\n tag: \"CDE\";\n};\n"
                       << true << 0ULL << 4ULL;
    QTest::newRow("10") << "10"
                        << "rec {\n id: KL;\n tag: \"MNO\";\n};\n"
                        << true << 10ULL << 14ULL;
    // Bytes the file does not hold are zeros, which end a value.
    QTest::newRow("past the end") << "62"
                                  << "rec {\n id: +/;\n tag: \"\";\n};\n"
                                  << true << 62ULL << 66ULL;
}

void TestStructEditor::apply()
{
    QFETCH(QString, offset);
    QFETCH(QString, text);
    QFETCH(bool, highlighted);
    QFETCH(qulonglong, first);
    QFETCH(qulonglong, last);

    QSignalSpy applied(editor, &StructEditor::struct_applied);
    set_input(record, offset);
    click(QDialogButtonBox::Apply);

    auto *visualizer = editor->findChild<DataVisualizer *>();
    QVERIFY(visualizer);
    QVERIFY(visualizer->isVisible());
    QCOMPARE(visualizer_text(), text);
    QCOMPARE(hex->highlight_range->active, highlighted);
    QCOMPARE(applied.size(), highlighted ? 1 : 0);
    if (highlighted) {
        QCOMPARE(hex->highlight_range->start, first);
        QCOMPARE(hex->highlight_range->end, last);
        QCOMPARE(applied.first(), QVariantList({first, last}));
    }
    QVERIFY(shown_boxes().isEmpty());
}

void TestStructEditor::start_offset_data()
{
    QTest::addColumn<QString>("offset");
    // -1 when the offset is refused.
    QTest::addColumn<int>("start");

    QTest::newRow("16") << "16" << 16;
    QTest::newRow("0x10") << "0x10" << 16;
    QTest::newRow("0X10") << "0X10" << 16;
    QTest::newRow("hex digits either case") << "0x1a" << 26;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("0x") << "0x" << -1;
    QTest::newRow("-1") << "-1" << -1;
    QTest::newRow("1e3") << "1e3" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("spaces") << " 16" << -1;
    QTest::newRow("2^63") << "9223372036854775808" << -1;
}

// The offset takes the forms of kestrix-dump --offset; any other text is refused with a box
// and nothing is applied: the values and the highlight stay as they were.
void TestStructEditor::start_offset()
{
    QFETCH(QString, offset);
    QFETCH(int, start);

    set_input(record, "4");
    click(QDialogButtonBox::Apply);
    const QString before = visualizer_text();

    QSignalSpy applied(editor, &StructEditor::struct_applied);
    set_input(record, offset);
    click(QDialogButtonBox::Apply);
    const QList<QMessageBox *> boxes = shown_boxes();
    if (start < 0) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), QString("Error"));
        QCOMPARE(boxes.first()->text(), QString("The Start Offset takes decimal digits, or 0x "
                                                "and hexadecimal digits, below 2^63."));
        boxes.first()->close();
        QCOMPARE(applied.size(), 0);
        QCOMPARE(visualizer_text(), before);
        QCOMPARE(hex->highlight_range->start, 4ULL);
        return;
    }
    QVERIFY(boxes.isEmpty());
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.first(), QVariantList({qulonglong(start), qulonglong(start + 4)}));
    const QByteArray letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    QCOMPARE(visualizer_text(), "rec {\n id: " + letters.mid(start, 2) + ";\n tag: \"" +
                                    letters.mid(start + 2, 3) + "\";\n};\n");
}

void TestStructEditor::reuses_visualizer_and_moves_highlight()
{
    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    auto *visualizer = editor->findChild<DataVisualizer *>();
    visualizer->close();

    set_input(record, "20");
    click(QDialogButtonBox::Apply);
    QCOMPARE(editor->findChildren<DataVisualizer *>(), QList<DataVisualizer *>{visualizer});
    QVERIFY(visualizer->isVisible());
    QCOMPARE(visualizer_text(), QString("rec {\n id: UV;\n tag: \"WXY\";\n};\n"));
    QCOMPARE(hex->highlight_range->start, 20ULL);
    QCOMPARE(hex->highlight_range->end, 24ULL);
}

void TestStructEditor::parse_errors_keep_the_last_result()
{
    // The default description writes a string's length in parentheses.
    click(QDialogButtonBox::Apply);
    QList<QMessageBox *> boxes = shown_boxes();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QCOMPARE(box->windowTitle(), QString("Parse Error"));
    QCOMPARE(box->text(),
             parse_message(editor->findChild<QTextEdit *>("struct_textedit")->toPlainText()));
    QVERIFY(box->text().contains("expected '['"));
    QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!editor->findChild<DataVisualizer *>());
    QVERIFY(!hex->highlight_range->active);
    box->close();

    set_input(record, "1");
    click(QDialogButtonBox::Apply);
    QVERIFY(shown_boxes().isEmpty());
    const QString shown = visualizer_text();

    const QString broken = "struct {\nuint(2) id\n} rec;";
    set_input(broken, "30");
    click(QDialogButtonBox::Apply);
    QCOMPARE(shown_boxes(), QList<QMessageBox *>{box});
    QCOMPARE(box->text(), parse_message(broken));
    QCOMPARE(visualizer_text(), shown);
    QCOMPARE(hex->highlight_range->start, 1ULL);
    QCOMPARE(hex->highlight_range->end, 5ULL);
    QCOMPARE(editor->findChild<QLineEdit *>("start_at")->text(), QString("30"));
    QCOMPARE(editor->findChild<QTextEdit *>("struct_textedit")->toPlainText(), broken);
    box->close();
}

void TestStructEditor::ok_with_parse_error_closes()
{
    editor->show();
    click(QDialogButtonBox::Ok);
    QVERIFY(editor->isHidden());
    QList<QMessageBox *> boxes = shown_boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QString("Parse Error"));
    boxes.first()->close();

    editor->show();
    set_input(record, "3");
    click(QDialogButtonBox::Ok);
    QVERIFY(editor->isHidden());
    QCOMPARE(hex->highlight_range->start, 3ULL);
}

void TestStructEditor::cancel_applies_nothing()
{
    editor->show();
    set_input(record, "7");
    click(QDialogButtonBox::Cancel);
    QVERIFY(editor->isHidden());
    QVERIFY(!editor->findChild<DataVisualizer *>());
    QVERIFY(!hex->highlight_range->active);

    editor->show();
    QCOMPARE(editor->findChild<QTextEdit *>("struct_textedit")->toPlainText(), record);
    QCOMPARE(editor->findChild<QLineEdit *>("start_at")->text(), QString("7"));
}

void TestStructEditor::no_file_open()
{
    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    const QString shown = visualizer_text();
    hex->close_file();

    set_input(record, "10");
    click(QDialogButtonBox::Apply);
    const QList<QMessageBox *> boxes = shown_boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QString("Error"));
    QCOMPARE(boxes.first()->text(),
             QString("Can't edit datastructure when there is no file open!"));
    QCOMPARE(visualizer_text(), shown);
    QCOMPARE(hex->highlight_range->start, 0ULL);
    QCOMPARE(hex->highlight_range->end, 4ULL);
    boxes.first()->close();
}

// An empty structure covers no byte: start + 0 - 1 must not become a highlight.
void TestStructEditor::empty_structure_removes_highlight()
{
    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    QVERIFY(hex->highlight_range->active);

    QSignalSpy applied(editor, &StructEditor::struct_applied);
    set_input("struct {\n} empty;", "8");
    click(QDialogButtonBox::Apply);
    QCOMPARE(visualizer_text(), QString("empty {\n};\n"));
    QVERIFY(!hex->highlight_range->active);
    QCOMPARE(applied.size(), 0);
}

void TestStructEditor::too_large_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("size");

    QTest::newRow("field of 2^31 bytes") << "struct {\nstring[2147483648] big;\n} huge;"
                                         << "2147483648";
    QTest::newRow("total above 2^32 - 1")
        << "struct {\nstring[2147483647] aa;\nstring[2147483647] bb;\nuint(2) cc;\n} huge;"
        << "4294967296";
}

void TestStructEditor::too_large()
{
    QFETCH(QString, description);
    QFETCH(QString, size);

    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    const QString shown = visualizer_text();

    set_input(description, "0");
    click(QDialogButtonBox::Apply);
    const QList<QMessageBox *> boxes = shown_boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QString("Error"));
    QCOMPARE(boxes.first()->text(),
             "The structure covers " + size + " bytes, which is too large to apply.");
    QCOMPARE(visualizer_text(), shown);
    QCOMPARE(hex->highlight_range->end, 4ULL);
    boxes.first()->close();
}

// Structures nested `levels` deep around one byte-sized field.
static QString nested(int levels)
{
    return QString("struct {\n").repeated(levels) + "uint(1) aa;\n" +
           QString("} ab;\n").repeated(levels);
}

void TestStructEditor::hostile_input_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("offset");
    // The title of the box shown, or empty when the structure is applied.
    QTest::addColumn<QString>("box");
    // The start of the box's text, or of the shown values.
    QTest::addColumn<QString>("text");

    const QString max = QString::number(RDParser::Parser::max_depth);
    QTest::newRow("nested as deep as allowed") << nested(RDParser::Parser::max_depth) << "0"
                                               << ""
                                               << "ab {\n ab {\n   ab {\n";
    QTest::newRow("nested one level deeper")
        << nested(RDParser::Parser::max_depth + 1) << "0"
        << "Parse Error"
        << "Got 'struct' at line:1001 offset: 6 nested deeper than " + max;
    QTest::newRow("a million open structures")
        << QString("struct {").repeated(1000000) << "0"
        << "Parse Error"
        << "Got 'struct' at line:1 offset: " + QString::number(8 * 1000 + 6);
    QTest::newRow("field of 2^32 - 1 bytes") << "struct {\nuint(4294967295) aa;\n} ab;"
                                             << "0"
                                             << "Error"
                                             << "The structure covers 4294967295";
    QTest::newRow("count past 64 bits") << "struct {\nstring[99999999999999999999999] aa;\n} ab;"
                                        << "0"
                                        << ""
                                        << "ab {\n aa: \"\";\n};\n";
    // 100,000 fields of 100 characters each.
    const QString field = "uint(1) " + QString(89, 'a') + ";\n";
    QTest::newRow("10 MB of fields") << "struct {\n" + field.repeated(100000) + "} ab;"
                                     << "2"
                                     << ""
                                     << "ab {\n " + QString(89, 'a') + ": C;\n";
    QTest::newRow("name of 100,000 characters")
        << "struct {\nuint(2) " + QString(100000, 'n') + ";\n} ab;"
        << "4"
        << ""
        << "ab {\n nnnnnnnn";
    QTest::newRow("10 MB after the structure") << record + QString(10000000, '{') << "0"
                                               << ""
                                               << "rec {\n id: AB;\n";
    QTest::newRow("token of 10 MB") << "struct {\n" + QString(10000000, '7') << "0"
                                    << "Parse Error"
                                    << "Got '777";
    const QString refused = "The Start Offset takes";
    QTest::newRow("most negative offset") << record << "-9223372036854775808"
                                          << "Error" << refused;
    QTest::newRow("greatest offset") << record << "9223372036854775807"
                                     << ""
                                     << "rec {\n id: ;\n tag: \"\";\n};\n";
    QTest::newRow("offset past 64 bits") << record << "99999999999999999999"
                                         << "Error" << refused;
}

// Whatever is typed, Apply shows values or a box, and the window goes on.
void TestStructEditor::hostile_input()
{
    QFETCH(QString, description);
    QFETCH(QString, offset);
    QFETCH(QString, box);
    QFETCH(QString, text);

    set_input(description, offset);
    click(QDialogButtonBox::Apply);
    const QList<QMessageBox *> boxes = shown_boxes();
    if (box.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QVERIFY(visualizer_text().startsWith(text));
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), box);
        QVERIFY(boxes.first()->text().startsWith(text));
        boxes.first()->close();
    }
    view->window.grab();

    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    QCOMPARE(visualizer_text(), QString("rec {\n id: AB;\n tag: \"CDE\";\n};\n"));
}

// The address space this process has mapped, in bytes.
static qint64 mapped_bytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readLine().split(' ').first().toLongLong() * sysconf(_SC_PAGESIZE);
}

// A structure whose bytes can be read, but not copied into its fields, is refused like one
// that is too large, and the editor goes on.
void TestStructEditor::not_enough_memory()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer cannot run under a limit on address space");
#endif
    set_input(record, "0");
    click(QDialogButtonBox::Apply);
    const QString shown = visualizer_text();

    rlimit old_limit;
    QCOMPARE(getrlimit(RLIMIT_AS, &old_limit), 0);
    const qint64 mapped = mapped_bytes();
    QVERIFY(mapped > 0);
    // Room for the read of 400 MB and a little more, not for the copy of it.
    rlimit limit = old_limit;
    limit.rlim_cur = rlim_t(mapped + 600000000);
    QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
    set_input("struct {\nuint(400000000) aa;\n} ab;", "0");
    click(QDialogButtonBox::Apply);
    QCOMPARE(setrlimit(RLIMIT_AS, &old_limit), 0);

    const QList<QMessageBox *> boxes = shown_boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(),
             QString("The structure covers 400000000 bytes, which is too large to apply."));
    boxes.first()->close();
    QCOMPARE(visualizer_text(), shown);
}

// A click on a line of the visualizer selects the bytes the line shows and scrolls to them
// when they are off screen; the structure's highlight stays.
void TestStructEditor::clicked_line_selects_its_bytes()
{
    QByteArray bytes(4096, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    QFile file(dir.filePath("letters"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(hex->load_file(file.fileName()));
    view->size_to(16, 4);
    QCOMPARE(hex->bytes_per_row(), qint64(16));

    set_input("struct {\nuint(4) aa;\nstruct {\nuint(2) bb;\nstring[100] text;\nuint() none;\n"
              "} mid;\nuint(1) ee;\n} top;",
              "1000");
    click(QDialogButtonBox::Apply);
    auto *text_display = editor->findChild<DataVisualizer *>()->findChild<QTextEdit *>();
    QVERIFY(QTest::qWaitForWindowExposed(text_display));
    auto click_line = [&](int number) {
        const QTextCursor line(text_display->document()->findBlockByNumber(number));
        QTest::mouseClick(text_display->viewport(), Qt::LeftButton, Qt::NoModifier,
                          text_display->cursorRect(line).center());
    };
    auto selected = [&] {
        return QString("%1-%2 %3 at %4")
            .arg(hex->selection->first())
            .arg(hex->selection->last())
            .arg(hex->selection->active ? "active" : "inactive")
            .arg(hex->view_start);
    };
    QCOMPARE(hex->view_start, qint64(0));

    click_line(7); // ee, off screen: its row comes to the top
    QCOMPARE(selected(), QString("1106-1106 active at 1104"));
    click_line(1); // aa, off screen above
    QCOMPARE(selected(), QString("1000-1003 active at 992"));
    click_line(3); // bb in the nested structure, on screen: no scrolling
    QCOMPARE(selected(), QString("1004-1005 active at 992"));
    click_line(2); // the nested structure's opening line
    QCOMPARE(selected(), QString("1004-1105 active at 992"));
    click_line(0); // the structure's opening line
    QCOMPARE(selected(), QString("1000-1106 active at 992"));

    // A field of size 0, the closing lines and an edited line select nothing.
    click_line(3);
    click_line(5);
    click_line(6);
    click_line(8);
    QTextCursor(text_display->document()->findBlockByNumber(7)).insertText("x");
    click_line(7);
    QCOMPARE(selected(), QString("1004-1005 active at 992"));
    QCOMPARE(hex->highlight_range->first(), quint64(1000));
    QCOMPARE(hex->highlight_range->last(), quint64(1106));

    // After New there is no file to select in.
    hex->close_file();
    click_line(1);
    QCOMPARE(selected(), QString("1004-1005 active at 992"));
}

QTEST_MAIN(TestStructEditor)
#include "tst_structeditor.moc"
