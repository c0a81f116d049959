#ifndef FILEDROP_H
#define FILEDROP_H

#include <QObject>

class QMimeData;
class QWidget;

// Lets a widget take a file of this machine dropped on it: the first existing one among the
// dropped URLs. Anything else dropped reaches the widget as before. A drop names a file to
// read: a missing one would be created by opening it for viewing, and a URL naming another
// host (file://tmp/x.bin) would otherwise give a local path made of its host.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    enum Files { AnyFile, RegularFile };

    // Watches the drops on target, which becomes this object's parent; with RegularFile a
    // folder, a FIFO or a device is not taken.
    FileDrop(QWidget *target, Files files);

signals:
    void file_dropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QString local_file(const QMimeData *data);

    Files files;
};

#endif
