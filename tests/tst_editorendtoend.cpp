#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Drives the real program on a virtual X display as a user would: Ctrl+E, typing a
// description, applying it. A screenshot of the desktop is left beside the test binary.
class TestEditorEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refused_without_file();
    void applies_typed_description();

private:
    void start_kestrix(const QStringList &arguments);
    QString wait_for_window(const QString &title);
    void xdotool(const QStringList &arguments);
    void save_screenshot(const QString &name);

    QProcess xvfb;
    QString display;
    QTemporaryDir dir;
    QProcess *kestrix = nullptr;
};

void TestEditorEndToEnd::initTestCase()
{
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QVERIFY2(xvfb.waitForStarted(), "Xvfb is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 20000);
    display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
}

void TestEditorEndToEnd::cleanupTestCase()
{
    xvfb.terminate();
    xvfb.waitForFinished();
}

void TestEditorEndToEnd::init()
{
    kestrix = new QProcess;
}

void TestEditorEndToEnd::cleanup()
{
    kestrix->kill();
    kestrix->waitForFinished();
    delete kestrix;
}

void TestEditorEndToEnd::start_kestrix(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    kestrix->setProcessEnvironment(environment);
    kestrix->start(KESTRIX_BINARY, arguments);
    QVERIFY(kestrix->waitForStarted());
}

// The id of the shown window with exactly this title, once it is there; empty after 20 s.
QString TestEditorEndToEnd::wait_for_window(const QString &title)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    QString window;
    for (int tries = 0; tries < 200 && window.isEmpty(); ++tries) {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--name",
                                 "^" + QRegularExpression::escape(title) + "$"});
        search.waitForFinished();
        window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
        if (window.isEmpty())
            QTest::qWait(100);
    }
    return window;
}

void TestEditorEndToEnd::xdotool(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start("xdotool", arguments);
    QVERIFY2(process.waitForFinished(20000), "xdotool did not finish");
    QCOMPARE(process.exitCode(), 0);
}

void TestEditorEndToEnd::save_screenshot(const QString &name)
{
    Display *x = XOpenDisplay(display.toLatin1().constData());
    QVERIFY(x);
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    XGetWindowAttributes(x, root, &attributes);
    XImage *shot = XGetImage(x, root, 0, 0, uint(attributes.width), uint(attributes.height),
                             AllPlanes, ZPixmap);
    QVERIFY(shot);
    const QImage image(reinterpret_cast<const uchar *>(shot->data), shot->width, shot->height,
                       shot->bytes_per_line, QImage::Format_RGB32);
    const bool saved = image.save(QCoreApplication::applicationDirPath() + "/" + name);
    XDestroyImage(shot);
    XCloseDisplay(x);
    QVERIFY(saved);
}

void TestEditorEndToEnd::refused_without_file()
{
    start_kestrix({});
    const QString window = wait_for_window("Kestrix v1.0");
    QVERIFY(!window.isEmpty());
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "ctrl+e"});
    QVERIFY(!wait_for_window("Error").isEmpty());
    save_screenshot("editorendtoend_no_file.png");
}

void TestEditorEndToEnd::applies_typed_description()
{
    const QString path = dir.filePath("data");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ABCDEFGH");
    file.close();

    start_kestrix({path});
    const QString window = wait_for_window("Kestrix v1.0");
    QVERIFY(!window.isEmpty());
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "ctrl+e"});
    const QString editor = wait_for_window("Dialog");
    QVERIFY(!editor.isEmpty());
    xdotool({"windowfocus", "--sync", editor});

    // The offset field has the focus; Tab leads on to the description.
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "2"});
    xdotool({"key", "Tab", "ctrl+a"});
    xdotool({"type", "struct {\nuint(2) id;\nstring[3] tag;\n} rec;"});
    // Apply is the rightmost button of the bottom row of the 746 x 560 dialog.
    xdotool({"mousemove", "--window", editor, "686", "525", "click", "1"});
    QVERIFY(!wait_for_window("Kestrix :: Data Visualizer").isEmpty());
    save_screenshot("editorendtoend_applied.png");
}

QTEST_GUILESS_MAIN(TestEditorEndToEnd)
#include "tst_editorendtoend.moc"
