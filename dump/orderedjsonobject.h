#ifndef ORDEREDJSONOBJECT_H
#define ORDEREDJSONOBJECT_H

#include <QByteArray>
#include <QString>

// The text of one JSON object whose keys stay in the order they are inserted, which
// QJsonObject cannot do: it sorts them. Strings are encoded by Qt's JSON classes. Whole
// numbers are written as digits, because a QJsonValue holds them as doubles and would
// round offsets above 2^53.
class OrderedJsonObject
{
public:
    void insert(const QString &key, const QString &value);
    void insert(const QString &key, quint64 value);
    // `json` is inserted as it is, so it must be complete JSON text.
    void insert_json(const QString &key, const QByteArray &json);

    QByteArray to_json() const;

private:
    static QByteArray encoded(const QString &text);

    QByteArray members;
};

#endif // ORDEREDJSONOBJECT_H
