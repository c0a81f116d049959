#include "pathcheck.h"

#include "bytesource.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

PathCheck::State PathCheck::check(const ByteSource &source, const QString &path)
{
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        // Any other error, such as a folder that can no longer be searched, tells nothing.
        return errno == ENOENT || errno == ENOTDIR ? State::removed : State::same;
    if (quint64(status.st_dev) != source.device() || quint64(status.st_ino) != source.inode())
        return State::replaced;
    return State::same;
}

QString PathCheck::message(State state)
{
    switch (state) {
    case State::replaced:
        return QCoreApplication::translate("PathCheck",
                                           "The file was replaced on disk. F5 shows the new one.");
    case State::removed:
        return QCoreApplication::translate("PathCheck", "The file was removed from disk.");
    case State::same:
        break;
    }
    return QString();
}

QString PathCheck::note(const ByteSource &source, const QString &path)
{
    return message(check(source, path));
}
