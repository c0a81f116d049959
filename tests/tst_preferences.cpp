#include "hexwidget.h"
#include "kestrixwindow.h"
#include "testsettings.h"
#include "txtdisplaywidget.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

// The window with its preferences dialog open.
class Dialog
{
public:
    Dialog()
    {
        window.resize(800, 400);
        window.show();
        window.show_preferences();
        dialog = window.findChild<QDialog *>("Preferences");
    }

    QSpinBox *spin_box(const char *name) { return dialog->findChild<QSpinBox *>(name); }
    QCheckBox *check_box() { return dialog->findChild<QCheckBox *>(); }
    void press(QDialogButtonBox::StandardButton button)
    {
        dialog->findChild<QDialogButtonBox *>()->button(button)->click();
    }

    KestrixWindow window;
    QDialog *dialog;
};

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void initial_values_clamped_to_ranges();
    void ok_applies_and_stores_at_once();
    void cancel_applies_nothing_and_keeps_what_was_typed();
    void check_box_shows_and_hides_text_column();
};

void TestPreferences::initTestCase()
{
    isolate_settings();
}

void TestPreferences::init()
{
    clear_settings();
}

void TestPreferences::form()
{
    Dialog d;
    QVERIFY(d.dialog->isVisible());
    QCOMPARE(d.dialog->windowTitle(), QString("Kestrix Preferences"));
    auto *tabs = d.dialog->findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->tabText(0), QString("General"));
    QCOMPARE(tabs->tabText(1), QString("Hex Editor"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(d.spin_box("bytes_per_column_spinbox")->value(), 1);
    QCOMPARE(d.spin_box("fontsize_spinbox")->value(), 12);
    QVERIFY(d.check_box()->isChecked());

    const QList<QList<int>> ranges = {{1, 20, 1}, {1, 8, 1}, {8, 22, 2}};
    const char *names[] = {"max_recently_open_spinbox", "bytes_per_column_spinbox",
                           "fontsize_spinbox"};
    for (int i = 0; i < 3; ++i) {
        QSpinBox *box = d.spin_box(names[i]);
        QCOMPARE(QList<int>({box->minimum(), box->maximum(), box->singleStep()}), ranges.at(i));
    }
}

void TestPreferences::initial_values_clamped_to_ranges()
{
    QSettings().setValue("hexview/fontsize", 30);
    QSettings().setValue("window/max_recently_open", 50);
    Dialog d;
    QCOMPARE(d.spin_box("fontsize_spinbox")->value(), 22);
    QCOMPARE(d.spin_box("max_recently_open_spinbox")->value(), 20);
    d.press(QDialogButtonBox::Ok);
    QCOMPARE(d.window.hex_widget->font().pointSize(), 22);
}

void TestPreferences::ok_applies_and_stores_at_once()
{
    Dialog d;
    d.spin_box("bytes_per_column_spinbox")->setValue(4);
    d.spin_box("fontsize_spinbox")->setValue(14);
    d.press(QDialogButtonBox::Ok);
    QVERIFY(!d.dialog->isVisible());

    HexWidget *hex = d.window.hex_widget;
    QCOMPARE(int(hex->bytes_per_column), 4);
    QCOMPARE(hex->font().pointSize(), 14);
    QCOMPARE(hex->column_width, QFontMetrics(hex->font()).horizontalAdvance("0") * 9);
    QSettings settings;
    QCOMPARE(settings.value("hexview/bytes_per_column").toInt(), 4);
    QCOMPARE(settings.value("hexview/fontsize").toInt(), 14);
}

void TestPreferences::cancel_applies_nothing_and_keeps_what_was_typed()
{
    Dialog d;
    d.spin_box("bytes_per_column_spinbox")->setValue(3);
    d.press(QDialogButtonBox::Cancel);
    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(int(d.window.hex_widget->bytes_per_column), 1);
    QVERIFY(!QSettings().contains("hexview/bytes_per_column"));

    d.window.show_preferences();
    QCOMPARE(d.window.findChild<QDialog *>("Preferences"), d.dialog);
    QCOMPARE(d.spin_box("bytes_per_column_spinbox")->value(), 3);
}

void TestPreferences::check_box_shows_and_hides_text_column()
{
    {
        Dialog d;
        auto *text = d.window.findChild<TxtDisplayWidget *>();
        QVERIFY(text->isVisible());
        d.check_box()->setChecked(false);
        d.press(QDialogButtonBox::Ok);
        QVERIFY(!text->isVisible());
        QCOMPARE(QSettings().value("hexview/display_textview").toBool(), false);
    }
    Dialog d;
    auto *text = d.window.findChild<TxtDisplayWidget *>();
    QVERIFY(!text->isVisible());
    QVERIFY(!d.check_box()->isChecked());
    d.check_box()->setChecked(true);
    d.press(QDialogButtonBox::Ok);
    QVERIFY(text->isVisible());
}

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
