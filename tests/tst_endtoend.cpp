#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>

// Starts the real program on a virtual X display and closes its window the way a window
// manager's close button does.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void starts_on_first_argument_and_closes();

private:
    QString window_of_title(const QString &title);
    void ask_to_close(const QString &window);

    QProcess xvfb;
    QString display;
    QTemporaryDir dir;
};

void TestEndToEnd::initTestCase()
{
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QVERIFY2(xvfb.waitForStarted(), "Xvfb is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 20000);
    display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
}

void TestEndToEnd::cleanupTestCase()
{
    xvfb.terminate();
    xvfb.waitForFinished();
}

QString TestEndToEnd::window_of_title(const QString &title)
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    search.setProcessEnvironment(environment);
    // Only a mapped window answers the close request the way a user's click does.
    search.start("xdotool", {"search", "--onlyvisible", "--name",
                             "^" + QRegularExpression::escape(title) + "$"});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
}

void TestEndToEnd::ask_to_close(const QString &window)
{
    Display *x = XOpenDisplay(display.toLatin1().constData());
    QVERIFY(x);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.toULong();
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
}

void TestEndToEnd::starts_on_first_argument_and_closes()
{
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    QProcess kestrix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    kestrix.setProcessEnvironment(environment);
    kestrix.start(KESTRIX_BINARY, {first, second});
    QVERIFY(kestrix.waitForStarted());

    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = window_of_title("Kestrix v1.0")).isEmpty(), 20000);
    // A missing path is created by opening it: only the first argument was opened.
    QVERIFY(QFile::exists(first));
    QVERIFY(!QFile::exists(second));

    ask_to_close(window);
    QVERIFY(kestrix.waitForFinished(20000));
    QCOMPARE(kestrix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrix.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
