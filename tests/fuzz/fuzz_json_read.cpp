// Every reader on every key of arbitrary JSON: only json::TypeError may escape, and the
// results keep their promises.

#include "core/json_read.h"

#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Traps instead of returning, so the fuzzer reports any broken promise as a crash.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void readAll(const QJsonObject &o)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        // Null and undefined both count as absent for every reader.
        const bool absent = v.isNull() || v.isUndefined();

        const auto text = json::optText(o, key);
        // optText has a value exactly when the key is present, and only then does text return it
        // instead of the fallback.
        check(text.has_value() != absent);
        check(json::text(o, key, QStringLiteral("fb")) == (absent ? QStringLiteral("fb") : *text));
        if (const auto t = json::nonEmptyText(o, key)) check(!t->isEmpty());
        // flag is true only for a JSON true; strings and numbers never count.
        check(json::flag(o, key) == (v.isBool() && v.toBool()));

        try {
            const auto i = json::optInteger(o, key);
            check(v.isDouble() || !i);
            // The integer is compared with the truncated double only for finite values below 9e18,
            // which a 64-bit integer can hold, with a relative tolerance of 1e-15.
            if (i && std::isfinite(v.toDouble()) && std::fabs(v.toDouble()) < 9e18)
                check(std::fabs(static_cast<double>(*i) - std::trunc(v.toDouble())) <= std::fabs(v.toDouble()) * 1e-15);
            json::number(o, key);
        } catch (const json::TypeError &) {
            // A TypeError is allowed only for a present value of the wrong kind; absent values
            // must not throw.
            check(!v.isDouble() && !absent);
        }
        try {
            json::object(o, key);
            // Nested objects, and objects inside arrays, are read recursively with the same
            // checks.
            if (v.isObject()) readAll(v.toObject());
        } catch (const json::TypeError &) {
            check(!v.isObject() && !absent);
        }
        try {
            json::textList(o, key);
            for (const QJsonValue &item : json::list(o, key)) {
                try {
                    readAll(json::asObject(item));
                } catch (const json::TypeError &) {
                    check(!item.isObject());
                }
            }
        } catch (const json::TypeError &) {
            check(!v.isArray() && !absent);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        readAll(doc.object());
    } else if (doc.isArray()) {
        // A top-level array, and input that is not JSON at all, is wrapped under the key v so the
        // same readers run on it.
        readAll(QJsonObject{{QStringLiteral("v"), doc.array()}});
    } else {
        readAll(QJsonObject{{QStringLiteral("v"), QString::fromUtf8(bytes)}});
    }
    return 0;
}
