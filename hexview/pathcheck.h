#ifndef PATHCHECK_H
#define PATHCHECK_H

#include <QString>

class ByteSource;

// Whether the path a file was opened from still names that file. Editors save by writing a
// new file and renaming it over the old, and the view then shows the old, deleted bytes.
class PathCheck
{
public:
    enum class State { same, replaced, removed };

    static State check(const ByteSource &source, const QString &path);
    // What the window says of the state: empty for the same file.
    static QString message(State state);
    // The message for the file at path now, empty when it is still the one source reads.
    static QString note(const ByteSource &source, const QString &path);
};

#endif
