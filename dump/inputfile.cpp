#include "inputfile.h"

#include "argumentbytes.h"

#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile()
{
    if (owned)
        close(fd);
}

QString InputFile::open_description(const QString &path)
{
    if (path != QLatin1String("-"))
        return open(path, O_RDONLY);
    name = path;
    fd = STDIN_FILENO;
    return QString();
}

QString InputFile::open_data(const QString &path)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer, before its type can be seen.
    if (const QString error = open(path, O_RDONLY | O_NONBLOCK); !error.isEmpty())
        return error;
    struct stat status;
    if (fstat(fd, &status) != 0)
        return failure(QStringLiteral("read"), qt_error_string(errno));
    if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode))
        return failure(QStringLiteral("read"),
                       QStringLiteral("not a regular file or a block device"));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return QString();
}

QString InputFile::open(const QString &path, int flags)
{
    name = path;
    do
        fd = ::open(argument_bytes(path).constData(), flags | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failure(QStringLiteral("open"), qt_error_string(errno));
    owned = true;
    return QString();
}

QString InputFile::read_all(QByteArray *bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(QStringLiteral("read"), qt_error_string(errno));
        if (got == 0)
            return QString();
        bytes->append(buffer, int(got));
    }
}

QString InputFile::read_at(quint64 offset, char *bytes, quint64 size)
{
    // No file holds bytes at offsets that off_t cannot express.
    constexpr quint64 last = std::numeric_limits<off_t>::max();
    if (offset >= last)
        return QString();
    size = qMin(size, last - offset);
    quint64 done = 0;
    while (done < size) {
        const size_t chunk = size_t(qMin<quint64>(size - done, 1 << 30));
        const ssize_t got = pread(fd, bytes + done, chunk, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(QStringLiteral("read"), qt_error_string(errno));
        if (got == 0)
            break;
        done += quint64(got);
    }
    return QString();
}

QString InputFile::failure(const QString &what, const QString &reason) const
{
    // An empty name would otherwise leave a gap in the line.
    const QString shown = name.isEmpty() ? QStringLiteral("''") : name;
    return QStringLiteral("cannot %1 %2: %3").arg(what, shown, reason);
}
