#include "descriptionfile.h"
#include "descriptionlimit.h"

#include <QCoreApplication>
#include <QFile>

QString read_description_file(const QString &path, QString *text)
{
    const qint64 limit = description_limit;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // A pipe hands over its bytes a piece at a time.
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const QByteArray piece = file.read(limit + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (file.error() != QFile::NoError)
        return file.errorString();
    if (bytes.size() > limit)
        return QCoreApplication::translate("StructEditor", "longer than 16 MiB");
    *text = QString::fromUtf8(bytes);
    return QString();
}
