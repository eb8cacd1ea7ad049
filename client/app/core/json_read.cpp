/*
 * Implements the lenient JSON readers. Absent and null keys give fallbacks, mismatched object,
 * list and number types throw TypeError, and any value can be rendered as text. Integer reads keep
 * 64-bit ids exact by asking the parser for the integer before falling back to a truncated double.
 */
#include "core/json_read.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace json {

TypeError::TypeError(const QString &key)
    : std::runtime_error("unexpected JSON type for " + key.toStdString())
    , m_key(key)
{
}

namespace {

bool isAbsent(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }

// The exact integer a number holds, when it is one that fits in 64 bits. Integers beyond 2^53
// (64-bit ids) are kept exactly by the parser but would lose digits as doubles.
std::optional<qint64> exactInteger(const QJsonValue &v)
{
    const qint64 i = v.toInteger(0);
    // toInteger returns its default when the value is not an exact integer, so the two defaults
    // disagree only then: 1.5 gives 0 and 1, while 42 or 0 gives the same both times.
    if (i != v.toInteger(1)) return std::nullopt;
    return i;
}

QString numberText(const QJsonValue &v)
{
    if (const auto i = exactInteger(v)) return QString::number(*i);
    // Values that fail the exact check, such as 1e20 beyond qint64, reach the digit form below and
    // print as 21 digits rather than 1e+20.
    const double d = v.toDouble();
    // Other whole numbers in plain digits below 1e21, as JSON writers print them.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 0);
    // Shortest form that reads back to the same double, as JSON writers do.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

qint64 truncated(double d)
{
    if (std::isnan(d)) return 0;
    const double t = std::trunc(d);
    // The bound is 2^63; a cast at or past it would overflow, so the value is clamped instead.
    if (t >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (t <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

} // namespace

std::optional<QString> textForm(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return numberText(v);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QString text(const QJsonObject &o, QStringView key, const QString &fallback)
{
    return optText(o, key).value_or(fallback);
}

std::optional<QString> optText(const QJsonObject &o, QStringView key) { return textForm(o.value(key)); }

std::optional<QString> nonEmptyText(const QJsonObject &o, QStringView key)
{
    auto t = optText(o, key);
    if (t && t->isEmpty()) return std::nullopt;
    return t;
}

std::optional<qint64> optInteger(const QJsonObject &o, QStringView key)
{
    const auto d = optNumber(o, key);
    if (!d) return std::nullopt;
    // optNumber has already rejected non-numbers. Exact integers keep all their digits, and other
    // values truncate toward zero, 2.9 to 2 and -2.9 to -2.
    if (const auto i = exactInteger(o.value(key))) return *i;
    return truncated(*d);
}

qint64 integer(const QJsonObject &o, QStringView key, qint64 fallback)
{
    return optInteger(o, key).value_or(fallback);
}

std::optional<double> optNumber(const QJsonObject &o, QStringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) return std::nullopt;
    // A string such as "5" is not converted; it throws, and so does every integer read built on
    // this.
    if (!v.isDouble()) throw TypeError(key.toString());
    return v.toDouble();
}

double number(const QJsonObject &o, QStringView key, double fallback)
{
    return optNumber(o, key).value_or(fallback);
}

bool flag(const QJsonObject &o, QStringView key)
{
    const QJsonValue v = o.value(key);
    // The string "true" or the number 1 reads as false.
    return v.isBool() && v.toBool();
}

std::optional<QJsonObject> optObject(const QJsonObject &o, QStringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isObject()) throw TypeError(key.toString());
    return v.toObject();
}

QJsonObject object(const QJsonObject &o, QStringView key) { return optObject(o, key).value_or(QJsonObject{}); }

QJsonArray list(const QJsonObject &o, QStringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) return {};
    if (!v.isArray()) throw TypeError(key.toString());
    return v.toArray();
}

QStringList textList(const QJsonObject &o, QStringView key)
{
    QStringList out;
    for (const QJsonValue &v : list(o, key)) {
        // Nulls are skipped and other elements become their text form, so [1, null, "a"] gives "1"
        // and "a".
        if (auto t = textForm(v)) out.append(*t);
    }
    return out;
}

QJsonObject asObject(const QJsonValue &v, QStringView what)
{
    if (!v.isObject()) throw TypeError(what.toString());
    return v.toObject();
}

} // namespace json
