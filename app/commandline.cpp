#include "commandline.h"

#include "hexwidget.h"
#include "kestrixwindow.h"

#include <QCoreApplication>
#include <QFile>

CommandLine::CommandLine(const QByteArrayList &arguments)
{
    const QByteArray first = arguments.value(0);
    help = first == "--help" || first == "-h";
    version = first == "--version";
    const int path_at = first == "--" ? 1 : 0;
    has_path = !help && !version && path_at < arguments.size();
    if (has_path)
        path = arguments.at(path_at);
}

QByteArray CommandLine::answer() const
{
    if (version)
        return "kestrix " KESTRIX_VERSION "\n";
    if (!help)
        return QByteArray();
    return "Usage: kestrix [Qt options] [--] [FILE]\n"
           "Shows FILE as hexadecimal bytes beside its printable characters. A FILE that does\n"
           "not exist is created empty. Only the first argument is read.\n"
           "\n"
           "  -h, --help  Show this help and end.\n"
           "  --version   Show the version and end.\n"
           "  --          Take the next argument as FILE, even if it starts with a dash.\n";
}

void CommandLine::open_path(KestrixWindow *window) const
{
    if (!has_path)
        return;
    // Qt reaches a file through a name that it encodes in the locale's encoding. A name whose
    // bytes do not come back from that encoding would open, or create, a different file.
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) == path) {
        window->open_file(name);
        return;
    }
    window->hex_widget->refuse_file(
        name, QCoreApplication::translate("KestrixWindow",
                                          "The name is not valid in the locale's encoding"));
}
