#include "orderedjsonobject.h"

#include <QJsonArray>
#include <QJsonDocument>

void OrderedJsonObject::insert(const QString &key, const QString &value)
{
    insert_json(key, encoded(value));
}

void OrderedJsonObject::insert(const QString &key, quint64 value)
{
    insert_json(key, QByteArray::number(value));
}

void OrderedJsonObject::insert_json(const QString &key, const QByteArray &json)
{
    if (!members.isEmpty())
        members += ',';
    members += encoded(key) + ':' + json;
}

QByteArray OrderedJsonObject::to_json() const
{
    return '{' + members + '}';
}

QByteArray OrderedJsonObject::encoded(const QString &text)
{
    // A document holds only arrays and objects: encode an array of one string and take
    // the string out of its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
