#ifndef FILEDROP_H
#define FILEDROP_H

#include <QObject>

class QMimeData;
class QWidget;

// Lets a window take an existing local file dropped on it. Anything else dropped is not
// accepted.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    // Watches window's drag and drop events; the window must outlive this object.
    explicit FileDrop(QWidget *window);

signals:
    void file_dropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QString local_file(const QMimeData *data);
};

#endif
