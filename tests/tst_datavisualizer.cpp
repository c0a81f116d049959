#include "datavisualizer.h"
#include "fieldpicker.h"
#include "parser.h"
#include "struct.h"
#include "structeditor.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QAbstractTextDocumentLayout>

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

// A structure that counts its own destruction, to see when the visualizer releases it.
class CountedStruct : public Struct
{
public:
    explicit CountedStruct(int *deleted) : deleted(deleted) { name = "counted"; }
    ~CountedStruct() override { ++*deleted; }

private:
    int *deleted;
};

class TestDataVisualizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void shows_the_tree_text();
    void releases_replaced_and_last_tree();
    void ok_hides();
    void recolours_edited_text();
    void text_panes_break_long_lines_anywhere();
    void lines_show_their_bytes();
    void click_tells_the_bytes();
    void edited_lines_tell_nothing();

private:
    static Struct *parsed(const QString &description, const char *bytes);
    static QStringList bytes_of_lines(QTextEdit *text_display);
};

Struct *TestDataVisualizer::parsed(const QString &description, const char *bytes)
{
    RDParser::Parser parser;
    Struct *tree = parser.parse(description);
    tree->set_data(bytes);
    return tree;
}

// The hex view that the structure editor reads from reads its settings.
void TestDataVisualizer::initTestCase()
{
    isolate_settings();
}

void TestDataVisualizer::form()
{
    DataVisualizer visualizer(nullptr);
    QCOMPARE(visualizer.objectName(), QString("DataVisualizer"));
    QCOMPARE(visualizer.windowTitle(), QString("Kestrix :: Data Visualizer"));
    QCOMPARE(visualizer.size(), QSize(584, 372));
    auto *status_panel = visualizer.findChild<QPlainTextEdit *>("status_panel");
    QVERIFY(status_panel);
    QVERIFY(status_panel->isReadOnly());
    QCOMPARE(status_panel->toPlainText(), QString("test"));
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    QVERIFY(text_display);
    QVERIFY(!text_display->isReadOnly());
    QVERIFY(text_display->toPlainText().isEmpty());
}

void TestDataVisualizer::shows_the_tree_text()
{
    DataVisualizer visualizer(nullptr);
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    visualizer.set_struct(parsed("struct {\nuint(2) id;\nstring[3] tag;\n} rec;", "ABCDE"));
    QCOMPARE(text_display->toPlainText(), QString("rec {\n id: AB;\n tag: \"CDE\";\n};\n"));

    visualizer.set_struct(parsed("struct {\nuint(1) aa;\n} next;", "Z"));
    QCOMPARE(text_display->toPlainText(), QString("next {\n aa: Z;\n};\n"));
    QCOMPARE(visualizer.findChild<QPlainTextEdit *>("status_panel")->toPlainText(),
             QString("test"));
}

void TestDataVisualizer::releases_replaced_and_last_tree()
{
    int first_deleted = 0;
    int second_deleted = 0;
    {
        DataVisualizer visualizer(nullptr);
        visualizer.set_struct(new CountedStruct(&first_deleted));
        visualizer.set_struct(new CountedStruct(&second_deleted));
        QCOMPARE(first_deleted, 1);
        QCOMPARE(second_deleted, 0);
    }
    QCOMPARE(first_deleted, 1);
    QCOMPARE(second_deleted, 1);
}

void TestDataVisualizer::ok_hides()
{
    QWidget parent;
    auto *visualizer = new DataVisualizer(&parent);
    visualizer->show();
    QVERIFY(visualizer->isVisible());
    visualizer->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(visualizer->isHidden());
    QCOMPARE(parent.findChildren<DataVisualizer *>().size(), 1);
}

// Typing into the text pane gives the edited line the name and digit colours.
void TestDataVisualizer::recolours_edited_text()
{
    DataVisualizer visualizer(nullptr);
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    visualizer.set_struct(parsed("struct {\n} rec;", ""));
    QTextCursor cursor(text_display->document());
    cursor.insertText(" n: 5;\n");
    const QVector<QTextLayout::FormatRange> formats =
        text_display->document()->begin().layout()->formats();
    QCOMPARE(formats.size(), 2);
    QCOMPARE(formats.at(0).start, 0);
    QCOMPARE(formats.at(0).length, 2);
    QCOMPARE(formats.at(0).format.foreground().color(), QColor(Qt::blue));
    QCOMPARE(formats.at(1).start, 4);
    QCOMPARE(formats.at(1).format.fontWeight(), int(QFont::Bold));
}

// Breaking a line anywhere lays it out in linear time. Qt's default, a word boundary where
// there is one, searched the rest of a line without spaces for one on each wrapped line:
// a value of a million bytes took minutes. Lines that fit the pane stay whole.
void TestDataVisualizer::text_panes_break_long_lines_anywhere()
{
    DataVisualizer visualizer(nullptr);
    visualizer.show();
    const QByteArray bytes = QByteArray("xy").repeated(500001);
    visualizer.set_struct(parsed("struct {\nstring[1000000] ab;\nuint(2) cd;\n} ef;", bytes));
    View view;
    StructEditor editor(&view.hex, nullptr);
    editor.show();
    auto *description = editor.findChild<QTextEdit *>("struct_textedit");
    description->setPlainText("struct {\n" + QString(bytes) + "\nuint(2) cd;\n} ef;");

    for (QTextEdit *pane : {visualizer.findChild<QTextEdit *>("text_display"), description}) {
        QCOMPARE(pane->wordWrapMode(), QTextOption::WrapAnywhere);
        // Lays out every line, not only those on screen.
        pane->document()->documentLayout()->documentSize();
        const QTextBlock long_line = pane->document()->findBlockByNumber(1);
        QCOMPARE(long_line.length(), pane == description ? 1000003 : 1000009);
        QVERIFY(long_line.layout()->lineCount() > 1000);
        QCOMPARE(long_line.next().layout()->lineCount(), 1);
    }
}

// Each line of the text as "text = offset+size", or "text = -" for a line that tells nothing.
QStringList TestDataVisualizer::bytes_of_lines(QTextEdit *text_display)
{
    QStringList lines;
    for (QTextBlock line = text_display->document()->begin(); line.isValid(); line = line.next()) {
        quint64 offset = 0;
        quint64 size = 0;
        const bool shows = FieldPicker::bytes_of(line, &offset, &size);
        lines << line.text() + " = " + (shows ? QString("%1+%2").arg(offset).arg(size) : "-");
    }
    return lines;
}

// A nested structure, a field of size 0, and values that break their lines in each way a
// text edit knows: a lone carriage return, a carriage return and line feed pair, a
// paragraph separator.
static const char nested[] = "struct {\nuint(1) aa;\nstruct {\nuint(2) bb;\nstring[6] text;\n"
                             "uint() none;\n} mid;\nuint(1) ee;\n} top;";
static const char nested_bytes[] = "A\rB\r\n\xe2\x80\xa9zE";

void TestDataVisualizer::lines_show_their_bytes()
{
    DataVisualizer visualizer(nullptr);
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    visualizer.set_struct(parsed(nested, nested_bytes));
    QCOMPARE(bytes_of_lines(text_display),
             QStringList({"top { = 0+10", " aa: A; = 0+1", " mid { = 1+8", "   bb:  = 1+2",
                          "B; = 1+2", "   text: \" = 3+6", " = 3+6", "z\"; = 3+6",
                          "   none: ; = -", " }; = -", " ee: E; = 9+1", "}; = -", " = -"}));
}

void TestDataVisualizer::click_tells_the_bytes()
{
    DataVisualizer visualizer(nullptr);
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    visualizer.set_struct(parsed(nested, nested_bytes));
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    QSignalSpy clicked(visualizer.field_picker, &FieldPicker::field_clicked);
    auto click_line = [&](int number) {
        QTextCursor cursor(text_display->document()->findBlockByNumber(number));
        QTest::mouseClick(text_display->viewport(), Qt::LeftButton, Qt::NoModifier,
                          text_display->cursorRect(cursor).center());
    };

    click_line(10);
    click_line(2);
    click_line(0);
    click_line(7);
    QCOMPARE(clicked.size(), 4);
    QCOMPARE(clicked.at(0), QVariantList({quint64(9), quint64(1)}));
    QCOMPARE(clicked.at(1), QVariantList({quint64(1), quint64(8)}));
    QCOMPARE(clicked.at(2), QVariantList({quint64(0), quint64(10)}));
    QCOMPARE(clicked.at(3), QVariantList({quint64(3), quint64(6)}));

    click_line(8);
    click_line(9);
    QTest::mouseClick(text_display->viewport(), Qt::RightButton, Qt::NoModifier,
                      text_display->cursorRect(QTextCursor(text_display->document()->begin()))
                          .center());
    QCOMPARE(clicked.size(), 4);
}

void TestDataVisualizer::edited_lines_tell_nothing()
{
    DataVisualizer visualizer(nullptr);
    auto *text_display = visualizer.findChild<QTextEdit *>("text_display");
    visualizer.set_struct(parsed(nested, nested_bytes));
    QTextDocument *document = text_display->document();

    // A new line after "aa": the lines below keep their bytes.
    QTextCursor cursor(document->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText("\n");
    // Typing into the first line of "bb", and joining its second line to it.
    cursor = QTextCursor(document->findBlockByNumber(4));
    cursor.insertText("x");
    cursor = QTextCursor(document->findBlockByNumber(5));
    cursor.deletePreviousChar();
    // A character typed and taken back leaves the line as it was.
    cursor = QTextCursor(document->findBlockByNumber(9));
    cursor.insertText("y");
    cursor.deletePreviousChar();

    QCOMPARE(bytes_of_lines(text_display),
             QStringList({"top { = 0+10", " aa: A; = 0+1", " = -", " mid { = 1+8",
                          "x   bb: B; = -", "   text: \" = 3+6", " = 3+6", "z\"; = 3+6",
                          "   none: ; = -", " }; = -", " ee: E; = 9+1", "}; = -", " = -"}));

    // The next tree marks every line afresh.
    visualizer.set_struct(parsed("struct {\nuint(2) id;\n} rec;", "AB"));
    QCOMPARE(bytes_of_lines(text_display),
             QStringList({"rec { = 0+2", " id: AB; = 0+2", "}; = -", " = -"}));
}

QTEST_MAIN(TestDataVisualizer)
#include "tst_datavisualizer.moc"
