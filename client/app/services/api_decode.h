#pragma once
// Turning an API answer's bytes into a JSON object or an ApiException. Kept apart from the
// client so that it can be exercised without a network (and fuzzed).

#include "core/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace api {

// The message every answer whose body is not the expected JSON gets.
inline constexpr char16_t invalidAnswerText[] = u"Sunucu geçersiz yanıt döndürdü";

// The body as text by its content type: UTF-8 for "application/json" without a charset,
// the named character set when one is named, Latin-1 otherwise. Absent when the bytes
// cannot be decoded (invalid sequence, unknown character set).
std::optional<QString> bodyText(QByteArrayView contentType, const QByteArray &body);

// The body parsed as a JSON object; absent when it is not text or not an object.
std::optional<QJsonObject> parseObject(QByteArrayView contentType, const QByteArray &body);

// The envelope rules of the API's own answers: an empty body is an empty object; a body that is
// not a JSON object raises with `status` and the invalid-answer text (whatever the status); a 2xx
// returns the object; otherwise raises with "error"."message" when "error" is an object, else the
// top-level "message".
QJsonObject decode(int status, QByteArrayView contentType, const QByteArray &body);

// Documents fetched from absolute URLs: a 2xx must be a JSON object (else the invalid-answer text);
// any other status raises with "error"."message" of an object body, or no message at all.
QJsonObject decodeAbsolute(int status, QByteArrayView contentType, const QByteArray &body);

} // namespace api
