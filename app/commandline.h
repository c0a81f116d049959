#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QByteArray>
#include <QByteArrayList>

class KestrixWindow;

// The arguments after the program name, as bytes, once QApplication has taken its own
// options out. Only the first one counts: --help or -h asks for the usage, --version for
// the version, -- ends the options so that the next argument is the path, and anything else
// is the path of the file to open.
class CommandLine
{
public:
    explicit CommandLine(const QByteArrayList &arguments);

    // The usage or the version to print before ending, when asked for; empty otherwise.
    QByteArray answer() const;
    // Opens the path in the window, if one was given.
    void open_path(KestrixWindow *window) const;

    bool help = false;
    bool version = false;
    bool has_path = false;
    QByteArray path;
};

#endif
