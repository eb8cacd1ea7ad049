#pragma once
// Lenient reading of API records: the one place that decides how a JSON value turns
// into text, numbers, flags, objects and lists. Every record factory reads through it.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace json {

// A value of the wrong JSON type where an object, a list or a number is required.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const QString &key);
    QString key() const { return m_key; }

private:
    QString m_key;
};

// The plain text form of any JSON value: strings as they are, 42 as "42", 1.5 as "1.5",
// true/false as "true"/"false", objects and lists as compact JSON. Null/undefined give absent.
std::optional<QString> textForm(const QJsonValue &v);

// Text of a key; missing or null gives `fallback` (default empty).
QString text(const QJsonObject &o, QStringView key, const QString &fallback = {});
// Text of a key; missing or null gives absent.
std::optional<QString> optText(const QJsonObject &o, QStringView key);
// Present only when the key holds a text form that is not empty.
std::optional<QString> nonEmptyText(const QJsonObject &o, QStringView key);

// Integer truncated toward zero; missing or null gives `fallback`; any other non-number throws.
qint64 integer(const QJsonObject &o, QStringView key, qint64 fallback = 0);
std::optional<qint64> optInteger(const QJsonObject &o, QStringView key);
// Number; missing or null gives `fallback`; any other non-number throws.
double number(const QJsonObject &o, QStringView key, double fallback = 0);
std::optional<double> optNumber(const QJsonObject &o, QStringView key);

// True only for JSON true.
bool flag(const QJsonObject &o, QStringView key);

// Object of a key; missing or null gives an empty object; a non-object throws.
QJsonObject object(const QJsonObject &o, QStringView key);
std::optional<QJsonObject> optObject(const QJsonObject &o, QStringView key);
// List of a key; missing or null gives an empty list; a non-list throws.
QJsonArray list(const QJsonObject &o, QStringView key);
// Each element as text form (nulls skipped).
QStringList textList(const QJsonObject &o, QStringView key);

// A value that must be an object (e.g. an element of a list); throws otherwise.
QJsonObject asObject(const QJsonValue &v, QStringView what = u"item");

} // namespace json
