#include "filedrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget *target, Files files) : QObject(target), files(files)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QString path = local_file(drop->mimeData());
    if (path.isEmpty() || (files == RegularFile && !QFileInfo(path).isFile()))
        return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        emit file_dropped(path);
    return true;
}

QString FileDrop::local_file(const QMimeData *data)
{
    for (QUrl url : data->urls()) {
        const QString host = url.host();
        if (!url.isLocalFile() ||
            (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0))
            continue;
        url.setHost(QString());
        const QString path = url.toLocalFile();
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}
