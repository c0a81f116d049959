#ifndef DUMPRUN_H
#define DUMPRUN_H

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// What one run of kestrix-dump gave: its exit status (-1 when it crashed) and both outputs.
struct DumpRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built kestrix-dump (KESTRIX_DUMP_BINARY) with `arguments` in `folder` (the
// test's own when empty), gives it `input` on standard input, and waits for it.
inline DumpRun run_dump(const QStringList &arguments, const QByteArray &input = QByteArray(),
                        const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(KESTRIX_DUMP_BINARY, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    DumpRun result;
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Writes `bytes` to the file `name` in `dir` and returns its path.
inline QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

#endif
