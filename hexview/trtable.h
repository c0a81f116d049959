#ifndef TRTABLE_H
#define TRTABLE_H

#include <QObject>
#include <QString>

// What the two views draw for a byte value, computed once so painting only indexes arrays.
class TrTable : public QObject
{
    Q_OBJECT

public:
    explicit TrTable(QObject *parent = nullptr);

    QString hex[256];
    char printable[256];
};

#endif
