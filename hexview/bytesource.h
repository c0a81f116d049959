#ifndef BYTESOURCE_H
#define BYTESOURCE_H

#include <QByteArray>
#include <QString>
#include <memory>

// The bytes of one viewed file, read through a read-only descriptor of its own: nothing
// here can write to the file, and only pread is used, so no reader moves another's position.
// The size is asked anew at every call, so a file that grows or shrinks while it is viewed,
// or a block device, whose size a stat does not give, reads at its real size.
class ByteSource
{
public:
    ByteSource() = default;
    ~ByteSource();
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;

    // Opens path for reading, creating an empty file first when it does not exist. Only
    // regular files and block devices are taken: a pipe or a terminal has no pages, and
    // reading one blocks until it writes. On failure, error_string() says why.
    bool open(const QString &path);
    void close();
    bool is_open() const { return fd >= 0; }
    QString error_string() const { return error; }
    int descriptor() const { return fd; }

    // A second read-only open of the same file with a position of its own, for a reader on
    // another thread; null when the file can no longer be reached.
    std::unique_ptr<ByteSource> reopen() const;

    // The file's size now; 0 with no file.
    qint64 size() const;

    // Reads up to length bytes from offset into data, and returns how many were read (fewer
    // at the end of the file, -1 on an error). Never asks past the greatest offset.
    qint64 read(qint64 offset, char *data, qint64 length) const;
    QByteArray read(qint64 offset, qint64 length) const;

    // Where the next bytes that a file system stores start at or after offset, and where
    // the next hole starts; the bytes of a hole read as zero. Without hole support, all of
    // the file is data: next_data gives offset and next_hole the size.
    qint64 next_data(qint64 offset) const;
    qint64 next_hole(qint64 offset) const;

private:
    bool take(int descriptor);

    int fd = -1;
    bool block_device = false;
    QString error;
};

#endif
