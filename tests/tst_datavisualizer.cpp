#include "datavisualizer.h"
#include "parser.h"
#include "struct.h"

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
    void form();
    void shows_the_tree_text();
    void releases_replaced_and_last_tree();
    void ok_hides();
    void recolours_edited_text();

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

QTEST_MAIN(TestDataVisualizer)
#include "tst_datavisualizer.moc"
