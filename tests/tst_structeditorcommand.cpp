#include "kestrixwindow.h"
#include "messageboxcatcher.h"
#include "structeditor.h"
#include "testsettings.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// The window's Tools, Struct Editor command.
class TestStructEditorCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_without_file();
    void same_editor_with_file();

private:
};

void TestStructEditorCommand::initTestCase()
{
    isolate_settings();
}

void TestStructEditorCommand::refused_without_file()
{
    KestrixWindow window;
    auto *command = window.findChild<QAction *>("action_Struct_Editor");
    QMessageBox *first = nullptr;
    for (int i = 0; i < 2; ++i) {
        command->trigger();
        const QList<QMessageBox *> boxes = shown_boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), QString("Error"));
        QCOMPARE(boxes.first()->text(),
                 QString("Can't edit datastructure when there is no file open!"));
        if (first)
            QCOMPARE(boxes.first(), first);
        first = boxes.first();
        first->close();
    }
    QVERIFY(!window.findChild<StructEditor *>());
}

void TestStructEditorCommand::same_editor_with_file()
{
    QTemporaryDir dir;
    KestrixWindow window;
    window.open_file(dir.filePath("data"));
    auto *command = window.findChild<QAction *>("action_Struct_Editor");
    command->trigger();
    auto *editor = window.findChild<StructEditor *>();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    editor->findChild<QTextEdit *>("struct_textedit")->setPlainText("struct {\n} kept;");
    editor->findChild<QLineEdit *>("start_at")->setText("12");
    editor->close();

    command->trigger();
    QCOMPARE(window.findChildren<StructEditor *>(), QList<StructEditor *>{editor});
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->findChild<QTextEdit *>("struct_textedit")->toPlainText(),
             QString("struct {\n} kept;"));
    QCOMPARE(editor->findChild<QLineEdit *>("start_at")->text(), QString("12"));
    QVERIFY(shown_boxes().isEmpty());
}

QTEST_MAIN(TestStructEditorCommand)
#include "tst_structeditorcommand.moc"
