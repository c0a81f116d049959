#include "hexwidget.h"
#include "kestrixwindow.h"
#include "messageboxcatcher.h"
#include "overviewwindow.h"
#include "testsettings.h"
#include "windowfixture.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What a write to a file changes: its size, its bytes and its times. Compared before and
// after viewing, to show that viewing wrote nothing.
struct Snapshot
{
    explicit Snapshot(const QString &path)
    {
        struct stat status;
        if (stat(QFile::encodeName(path).constData(), &status) != 0)
            return;
        size = status.st_size;
        modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        changed = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
        // Huge sparse files are compared by their size and times alone.
        QFile file(path);
        if (size < (qint64(1) << 30) && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    bool operator==(const Snapshot &other) const
    {
        return size == other.size && modified == other.modified && changed == other.changed &&
               digest == other.digest;
    }

    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    QByteArray digest;
};

QByteArray random_bytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// The access mode of every descriptor of this process that reaches path.
QList<int> access_modes(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    QList<int> modes;
    const QDir fds("/proc/self/fd");
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info("/proc/self/fdinfo/" + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                modes << (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE);
        }
    }
    return modes;
}

QString values_text(const QByteArray &bytes)
{
    quint64 le = 0, be = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        le |= quint64(quint8(bytes.at(i))) << (8 * i);
        be = (be << 8) | quint8(bytes.at(i));
    }
    return QString("LE %1, BE %2").arg(le).arg(be);
}

} // namespace

class TestViewedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void programs_run_while_viewed();
    void running_program_opens();
    void block_device();
    void grown_file_reaches_new_bytes();
    void label_agrees_with_page();
    void no_values_without_file();
    void save_as_fails_when_file_shrinks();
    void largest_file_shows_its_end();

private:
    QString make_file(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
};

void TestViewedFiles::initTestCase()
{
    isolate_settings();
}

void TestViewedFiles::init()
{
    clear_settings();
}

QString TestViewedFiles::make_file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A viewer holding a write handle on a program's file keeps the program from starting
// ("Text file busy"), for every user of the machine.
void TestViewedFiles::programs_run_while_viewed()
{
    const QString path = dir.filePath("true-copy");
    QVERIFY(QFile::copy("/bin/true", path));
    const Snapshot before(path);
    {
        Window w(path);
        QVERIFY(w.hex->visible_bytes.startsWith("\x7f"
                                                "ELF"));
        QCOMPARE(access_modes(path), QList<int>{O_RDONLY});
        QCOMPARE(QProcess::execute(path, {}), 0);
    }
    QVERIFY(Snapshot(path) == before);
}

void TestViewedFiles::running_program_opens()
{
    const QString path = dir.filePath("sleep-copy");
    QVERIFY(QFile::copy("/bin/sleep", path));
    const Snapshot before(path);
    QProcess program;
    program.start(path, {"30"});
    QVERIFY(program.waitForStarted());
    {
        Window w(path);
        QVERIFY(w.hex->visible_bytes.startsWith("\x7f"
                                                "ELF"));
        QCOMPARE(access_modes(path), QList<int>{O_RDONLY});
    }
    program.kill();
    program.waitForFinished();
    QVERIFY(Snapshot(path) == before);
}

// A disk seen through a loop device over an image: its size comes from the device, not
// from a stat, which gives 0.
void TestViewedFiles::block_device()
{
    const int size = 8 << 20;
    const QByteArray image = random_bytes(size, 19);
    const QString image_path = make_file("disk.img", image);
    QProcess losetup;
    losetup.start("/sbin/losetup", {"--find", "--show", "--read-only", image_path});
    if (!losetup.waitForFinished() || losetup.exitCode() != 0)
        QSKIP("No loop device can be made here (it takes root and /dev/loop-control)");
    const QString device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    const Snapshot before(image_path);
    {
        Window w(device);
        HexWidget *hex = w.hex;
        QCOMPARE(hex->file_size(), qint64(size));

        QTest::keyClick(&w.window, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(hex->view_start > 0);
        QCOMPARE(hex->visible_bytes, image.mid(int(hex->view_start)));

        hex->scroll_to(0);
        QVERIFY(w.go_to(QString::number(size - 1)));
        QCOMPARE(hex->view_start, hex->last_page_start());
        QVERIFY(hex->visible_bytes.endsWith(image.right(16)));
        QCOMPARE(hex->selection->first(), quint64(size - 1));

        hex->select_bytes(size - 8, size - 1);
        QCOMPARE(
            w.selection_label(),
            QString("Selection: 0x7FFFF8-0x7FFFFF (8 bytes), %1").arg(values_text(image.right(8))));

        const QString copy = dir.filePath("disk-copy.img");
        QVERIFY(w.window.write_file(copy));
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == image);
    }
    QProcess::execute("/sbin/losetup", {"--detach", device});
    QVERIFY(Snapshot(image_path) == before);
}

// Another program appends to the viewed file: Go to Offset takes the new size, and the
// view shows the byte it accepted.
void TestViewedFiles::grown_file_reaches_new_bytes()
{
    const QString path = make_file("growing.bin", random_bytes(1000, 3));
    Window w(path);
    QFile other(path);
    QVERIFY(other.open(QIODevice::Append));
    QByteArray tail(6000, 'g');
    tail.replace(4000, 6, "MARKER");
    other.write(tail);
    other.close();
    const Snapshot before(path);

    QVERIFY(w.go_to("5000"));
    QCOMPARE(w.hex->selection->first(), quint64(5000));
    const qint64 at = 5000 - w.hex->view_start;
    QVERIFY(at >= 0 && at + 6 <= w.hex->visible_bytes.size());
    QCOMPARE(w.hex->visible_bytes.mid(int(at), 6), QByteArray("MARKER"));
    QVERIFY(Snapshot(path) == before);
}

// The label's values are those of the bytes drawn, before and after the page is read again
// over bytes another program rewrote.
void TestViewedFiles::label_agrees_with_page()
{
    const QString path = make_file("rewritten.bin", random_bytes(4096, 5));
    Window w(path);
    w.hex->select_bytes(100, 103);
    const auto shown_values = [&w] {
        return QString("Selection: 0x64-0x67 (4 bytes), %1")
            .arg(values_text(w.hex->visible_bytes.mid(100 - int(w.hex->view_start), 4)));
    };
    const QString old_label = shown_values();
    QCOMPARE(w.selection_label(), old_label);

    QFile other(path);
    QVERIFY(other.open(QIODevice::ReadWrite));
    QVERIFY(other.seek(100));
    other.write("\x01\x02\x03\x04", 4);
    other.close();
    w.hex->update();
    QCOMPARE(w.selection_label(), shown_values());

    w.window.resize(w.window.width() + 40, w.window.height());
    QTRY_COMPARE(
        w.selection_label(),
        QString("Selection: 0x64-0x67 (4 bytes), %1").arg(values_text("\x01\x02\x03\x04")));
    QCOMPARE(w.selection_label(), shown_values());
}

void TestViewedFiles::no_values_without_file()
{
    Window w(make_file("short.bin", "abcdefgh"));
    w.hex->select_bytes(0, 3);
    QVERIFY(w.selection_label().contains("LE"));

    QTest::ignoreMessage(QtDebugMsg, "new_file() called");
    w.window.new_file();
    QCOMPARE(w.selection_label(), QString());

    w.window.open_file(make_file("again.bin", "abcdefgh"));
    w.hex->select_bytes(0, 3);
    QVERIFY(w.selection_label().contains("LE"));
    MessageBoxCatcher box;
    w.window.open_file(dir.path());
    QVERIFY(box.caught);
    QCOMPARE(w.selection_label(), QString());
}

// The copy must hold only bytes the file held: one that shrinks while it is copied fails
// the copy, and the old target stays.
void TestViewedFiles::save_as_fails_when_file_shrinks()
{
    const qint64 size = qint64(256) << 20;
    const QString path = dir.filePath("shrinking.bin");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = random_bytes(1 << 20, 7);
        for (qint64 done = 0; done < size; done += block.size())
            file.write(block);
    }
    const QString target = make_file("target.bin", "the old target");
    Window w(path);

    // Truncates the viewed file once the copy, an unnamed file in the target's folder until
    // it is committed, has grown past 32 MiB.
    std::atomic_bool done{false}, truncated{false};
    std::thread shrinker([&] {
        const QDir fds("/proc/self/fd");
        while (!done) {
            for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
                struct stat status;
                const QString link = fds.filePath(fd);
                if (QFileInfo(link).symLinkTarget().startsWith(dir.path() + "/#") &&
                    stat(QFile::encodeName(link).constData(), &status) == 0 &&
                    status.st_size > (32 << 20)) {
                    truncated = ::truncate(QFile::encodeName(path).constData(), 1 << 20) == 0;
                    return;
                }
            }
        }
    });
    MessageBoxCatcher box;
    const bool written = w.window.write_file(target);
    done = true;
    shrinker.join();
    if (!truncated)
        QSKIP("The copy ended before the file could be truncated");

    QVERIFY(!written);
    QVERIFY(box.caught);
    QVERIFY(box.text.startsWith("Cannot write file " + target));
    QVERIFY(w.window.statusBar()->currentMessage().isEmpty());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the old target"));
}

// Reads near the end of such a file must not ask past the greatest offset, and no position
// sum may overflow on the way.
void TestViewedFiles::largest_file_shows_its_end()
{
    const qint64 size = std::numeric_limits<qint64>::max();
    QTemporaryFile file(QDir::tempPath() + "/kestrix-largest-XXXXXX");
    QTemporaryFile in_memory("/dev/shm/kestrix-largest-XXXXXX");
    QTemporaryFile *chosen = nullptr;
    for (QTemporaryFile *candidate : {&in_memory, &file}) {
        if (candidate->open() && candidate->resize(size) && candidate->seek(size - 1) &&
            candidate->write("Z", 1) == 1 && candidate->flush()) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        QSKIP("No file system here holds a file of 2^63 - 1 bytes");
    chosen->close();
    const Snapshot before(chosen->fileName());
    {
        Window w(chosen->fileName());
        QCOMPARE(w.hex->file_size(), size);
        QVERIFY(w.go_to("0x7FFFFFFFFFFFFFFE"));
        QCOMPARE(w.hex->view_start, w.hex->last_page_start());
        QVERIFY(w.hex->visible_bytes.endsWith("Z"));
        QCOMPARE(w.hex->visible_bytes.size(), int(size - w.hex->view_start));
        QCOMPARE(
            w.selection_label(),
            QString("Selection: 0x7FFFFFFFFFFFFFFE-0x7FFFFFFFFFFFFFFE (1 byte), LE 90, BE 90"));
        w.hex->select_bytes(size - 4, size - 1);
        QVERIFY(!w.window.grab().isNull());
        QTest::keyClick(&w.window, Qt::Key_PageDown);
        QCOMPARE(w.hex->view_start, w.hex->last_page_start());

        // The File Overview cuts the whole range into blocks, and outlines the last page.
        QTest::keyClick(&w.window, Qt::Key_I, Qt::ControlModifier);
        auto *overview = w.window.findChild<OverviewWindow *>();
        QVERIFY(overview && overview->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!overview->is_computing(), 30000);
        QVERIFY(!overview->grab().isNull());
        overview->close();
    }
    QVERIFY(Snapshot(chosen->fileName()) == before);
}

QTEST_MAIN(TestViewedFiles)
#include "tst_viewedfiles.moc"
