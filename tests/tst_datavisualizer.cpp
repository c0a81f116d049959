#include "datavisualizer.h"
#include "parser.h"
#include "struct.h"
#include "structeditor.h"
#include "testsettings.h"
#include "viewfixture.h"

#include <QAbstractTextDocumentLayout>

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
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

private:
    static Struct *parsed(const QString &description, const char *bytes);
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

QTEST_MAIN(TestDataVisualizer)
#include "tst_datavisualizer.moc"
