#include "gotooffsetdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestGoToOffset : public QObject
{
    Q_OBJECT

private slots:
    void parse_offset_data();
    void parse_offset();
    void refusal_keeps_dialog_open();
    void enter_accepts_offset();
    void message_line_takes_room_only_with_a_message();
    void typed_text_shows_as_plain_text();
};

namespace {
const qint64 mib = qint64(1) << 20;
const qint64 gib64 = qint64(64) << 30;
const qint64 tib = qint64(1) << 40;
const char *const not_an_offset =
    "is not an offset: type it in hexadecimal with 0x, or in decimal.";
const char *const past_end = "lies past the end of the file, whose offsets run from 0x0 to ";
} // namespace

void TestGoToOffset::parse_offset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("file_size");
    QTest::addColumn<qint64>("offset");
    // The message, or a part of it that tells the kind of refusal.
    QTest::addColumn<QString>("message");

    QTest::newRow("0x0") << "0x0" << mib << qint64(0) << "";
    QTest::newRow("0") << "0" << mib << qint64(0) << "";
    QTest::newRow("upper-case prefix, spaces") << " 0X1f " << mib << qint64(31) << "";
    QTest::newRow("leading zeros") << "0031" << mib << qint64(31) << "";
    QTest::newRow("minus zero") << "-0" << mib << qint64(0) << "";
    QTest::newRow("1 MiB last byte") << "0xFFFFF" << mib << mib - 1 << "";
    QTest::newRow("1 MiB last byte, decimal") << "1048575" << mib << mib - 1 << "";
    QTest::newRow("1 MiB one past") << "0x100000" << mib << qint64(-1)
                                    << "0x100000 " + QString(past_end) + "0xFFFFF (1048575).";
    QTest::newRow("64 GiB last byte") << "0xFFFFFFFFF" << gib64 << gib64 - 1 << "";
    QTest::newRow("64 GiB one past") << "68719476736" << gib64 << qint64(-1) << past_end;
    QTest::newRow("1 TiB last byte") << "1099511627775" << tib << tib - 1 << "";
    QTest::newRow("1 TiB one past") << "0x10000000000" << tib << qint64(-1) << past_end;
    QTest::newRow("largest 64-bit signed")
        << "9223372036854775807" << tib << qint64(-1) << past_end;
    QTest::newRow("2^64 - 1") << "0xFFFFFFFFFFFFFFFF" << tib << qint64(-1) << past_end;
    QTest::newRow("2^64") << "18446744073709551616" << tib << qint64(-1) << past_end;
    QTest::newRow("far above 2^64") << "0x1234567890ABCDEF1234" << tib << qint64(-1) << past_end;
    QTest::newRow("0x alone") << "0x" << mib << qint64(-1) << "\"0x\" " + QString(not_an_offset);
    QTest::newRow("12abc") << "12abc" << mib << qint64(-1) << "\"12abc\" " + QString(not_an_offset);
    QTest::newRow("hex digit without prefix") << "ff" << mib << qint64(-1) << not_an_offset;
    QTest::newRow("space inside") << "12 34" << mib << qint64(-1) << not_an_offset;
    QTest::newRow("plus sign") << "+5" << mib << qint64(-1) << not_an_offset;
    QTest::newRow("Arabic-Indic digit")
        << QString::fromUtf8("\xd9\xa3") << mib << qint64(-1) << not_an_offset;
    QTest::newRow("-1") << "-1" << mib << qint64(-1) << "An offset cannot be negative.";
    QTest::newRow("-0x10") << "-0x10" << mib << qint64(-1) << "An offset cannot be negative.";
    QTest::newRow("below -2^64") << "-99999999999999999999" << mib << qint64(-1)
                                 << "An offset cannot be negative.";
    QTest::newRow("nothing") << "  " << mib << qint64(-1)
                             << "Type an offset: in hexadecimal with 0x, or in decimal.";
    QTest::newRow("empty file") << "0" << qint64(0) << qint64(-1)
                                << "The file is empty: it has no byte to go to.";
}

void TestGoToOffset::parse_offset()
{
    QFETCH(QString, text);
    QFETCH(qint64, file_size);
    QFETCH(qint64, offset);
    QFETCH(QString, message);

    qint64 parsed = -1;
    const QString refusal = GoToOffsetDialog::parse_offset(text, file_size, &parsed);
    QCOMPARE(parsed, offset);
    if (message.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
}

void TestGoToOffset::refusal_keeps_dialog_open()
{
    GoToOffsetDialog dialog(nullptr);
    QSignalSpy chosen(&dialog, &GoToOffsetDialog::offset_chosen);
    dialog.ask(100);
    auto *edit = dialog.findChild<QLineEdit *>("offset_edit");
    auto *message = dialog.findChild<QLabel *>("message_label");
    QTest::keyClicks(edit, "100");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(chosen.isEmpty());
    QCOMPARE(
        message->text(),
        QString("100 lies past the end of the file, whose offsets run from 0x0 to 0x63 (99)."));
    // Every line of the wrapped message shows.
    QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));

    // Asked again, the dialog offers the last text for replacing, without the old message.
    dialog.reject();
    dialog.ask(1000);
    QVERIFY(message->text().isEmpty());
    QCOMPARE(edit->selectedText(), QString("100"));
}

void TestGoToOffset::enter_accepts_offset()
{
    GoToOffsetDialog dialog(nullptr);
    QSignalSpy chosen(&dialog, &GoToOffsetDialog::offset_chosen);
    dialog.ask(0x100);
    QTest::keyClicks(dialog.findChild<QLineEdit *>("offset_edit"), "0xff");
    QTest::keyClick(dialog.findChild<QLineEdit *>("offset_edit"), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toLongLong(), qint64(0xff));
}

// The gap between the offset field and the buttons: only the layout's spacing while there
// is no message.
static int gap_above_buttons(GoToOffsetDialog &dialog)
{
    const int edit_bottom = dialog.findChild<QLineEdit *>("offset_edit")->geometry().bottom();
    return dialog.findChild<QDialogButtonBox *>()->geometry().top() - edit_bottom - 1;
}

void TestGoToOffset::message_line_takes_room_only_with_a_message()
{
    GoToOffsetDialog dialog(nullptr);
    auto *edit = dialog.findChild<QLineEdit *>("offset_edit");
    auto *message = dialog.findChild<QLabel *>("message_label");
    const int spacing = dialog.layout()->spacing();
    dialog.ask(100);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!message->isVisible());
    QCOMPARE(gap_above_buttons(dialog), spacing);

    QTest::keyClicks(edit, "100");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(message->isVisible());
    QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(message->geometry().top() > edit->geometry().bottom());

    dialog.reject();
    dialog.ask(100);
    QVERIFY(!message->isVisible());
    QTRY_COMPARE(gap_above_buttons(dialog), spacing);
}

void TestGoToOffset::typed_text_shows_as_plain_text()
{
    GoToOffsetDialog dialog(nullptr);
    auto *edit = dialog.findChild<QLineEdit *>("offset_edit");
    auto *message = dialog.findChild<QLabel *>("message_label");
    dialog.ask(100);
    QTest::keyClicks(edit, "<b>x</b>");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY(message->text().startsWith("\"<b>x</b>\" is not an offset"));
}

QTEST_MAIN(TestGoToOffset)
#include "tst_gotooffset.moc"
