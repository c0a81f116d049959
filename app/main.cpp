#include "commandline.h"
#include "kestrixwindow.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The status of every failure before the window opens, the one kestrix-dump gives for
// what it cannot do.
constexpr int cannot_start = 2;

QByteArrayList arguments_of(char *argv[], int from, int to)
{
    QByteArrayList arguments;
    for (int i = from; i < to; ++i)
        arguments << argv[i];
    return arguments;
}

// One line on standard error; names may hold line feeds, which show as \xNN.
int fail(const QString &what)
{
    QString line;
    for (const QChar c : what) {
        const ushort code = c.unicode();
        line += code < 0x20 || code == 0x7F
                    ? "\\x" + QString::number(code, 16).toUpper().rightJustified(2, '0')
                    : QString(c);
    }
    std::fputs(("kestrix: " + line + "\n").toLocal8Bit().constData(), stderr);
    return cannot_start;
}

int write_answer(const QByteArray &answer, bool output_closed)
{
    if (output_closed)
        return fail("standard output is closed");
    const size_t size = size_t(answer.size());
    if (std::fwrite(answer.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return fail(QString("cannot write standard output: %1").arg(qt_error_string(errno)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Checked before anything opens a descriptor, which could take the number of a closed one.
    const bool output_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1;
    // QApplication takes its own options out of what it is given. Everything after -- is a
    // name, even one that reads like such an option, so it is kept from QApplication.
    int qt_argc = 1;
    while (qt_argc < argc && qstrcmp(argv[qt_argc], "--") != 0)
        ++qt_argc;
    const QByteArrayList names = arguments_of(argv, qt_argc, argc);
    // QApplication needs a display; help and version, asked for first, need none.
    if (const QByteArray answer = CommandLine(arguments_of(argv, 1, argc)).answer();
        !answer.isEmpty())
        return write_answer(answer, output_closed);

    QApplication application(qt_argc, argv);
    QApplication::setOrganizationDomain("brindlemoor.org");
    QApplication::setOrganizationName("Brindlemoor");
    QApplication::setApplicationName("Kestrix");

    // The arguments stay bytes, since a file name need not be valid in any encoding.
    CommandLine command_line(arguments_of(argv, 1, qt_argc) + names);
    if (const QByteArray answer = command_line.answer(); !answer.isEmpty())
        return write_answer(answer, output_closed);
    if (!command_line.error.isEmpty())
        return fail(command_line.error);
    if (command_line.has_struct) {
        if (const QString error = command_line.read_description(); !error.isEmpty())
            return fail(error);
    }

    KestrixWindow window;
    command_line.open_path(&window);
    window.show();
    command_line.apply_description(&window);
    return application.exec();
}
