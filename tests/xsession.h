#ifndef XSESSION_H
#define XSESSION_H

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Include this header after every Qt header: X11's macros (None, Bool, ...) break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A virtual X display on which the tests start the real program and drive it as a user
// would: with keys, clicks and screenshots.
class XSession
{
public:
    // Starts the display; false when Xvfb is missing or does not come up in 20 s.
    bool start()
    {
        // Without -noreset the server resets when its last client leaves, and refuses the
        // next program started in that moment.
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                            "-noreset"});
        if (!xvfb.waitForStarted())
            return false;
        for (int tries = 0; tries < 200 && !xvfb.canReadLine(); ++tries)
            QTest::qWait(100);
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
        return display.size() > 1;
    }

    void stop()
    {
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    // Starts the program on the display, with its settings under config_home.
    bool start_kestrix(QProcess *kestrix, const QStringList &arguments, const QString &config_home)
    {
        QProcessEnvironment environment = this->environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_CONFIG_HOME", config_home);
        kestrix->setProcessEnvironment(environment);
        kestrix->start(KESTRIX_BINARY, arguments);
        return kestrix->waitForStarted();
    }

    // The id of the shown window with exactly this title, once it is there; empty after 20 s.
    QString wait_for_window(const QString &title)
    {
        QString window;
        for (int tries = 0; tries < 200 && window.isEmpty(); ++tries) {
            QProcess search;
            search.setProcessEnvironment(environment());
            search.start("xdotool", {"search", "--onlyvisible", "--name",
                                     "^" + QRegularExpression::escape(title) + "$"});
            search.waitForFinished();
            window =
                QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
            if (window.isEmpty())
                QTest::qWait(100);
        }
        return window;
    }

    // Runs xdotool with the arguments; true when it succeeded.
    bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start("xdotool", arguments);
        return process.waitForFinished(20000) && process.exitCode() == 0;
    }

    // The whole screen; a null image when it cannot be taken.
    QImage screenshot()
    {
        Display *x = XOpenDisplay(display.toLatin1().constData());
        if (!x)
            return QImage();
        const Window root = DefaultRootWindow(x);
        XWindowAttributes attributes;
        XGetWindowAttributes(x, root, &attributes);
        XImage *shot = XGetImage(x, root, 0, 0, uint(attributes.width), uint(attributes.height),
                                 AllPlanes, ZPixmap);
        QImage image;
        if (shot) {
            image = QImage(reinterpret_cast<const uchar *>(shot->data), shot->width, shot->height,
                           shot->bytes_per_line, QImage::Format_RGB32)
                        .copy();
            XDestroyImage(shot);
        }
        XCloseDisplay(x);
        return image;
    }

    QString display;

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        return environment;
    }

    QProcess xvfb;
};

#endif
