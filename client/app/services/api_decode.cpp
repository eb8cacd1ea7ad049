/*
 * Decodes answer bodies in three layers: parseContentType splits a Content-Type header, bodyText
 * uses the result to turn the bytes into text, and parseObject reads that text as a JSON object.
 * decode applies the API's envelope rules on top of this, and decodeAbsolute applies the looser
 * rules for documents from other origins.
 */
#include "services/api_decode.h"

#include "core/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace api {

namespace {

struct MediaType {
    QByteArray type;                   // lower case, without parameters
    std::optional<QByteArray> charset; // as named, without quotes
};

MediaType parseContentType(QByteArrayView contentType)
{
    MediaType out;
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    // "Application/JSON; charset=utf-8" gives the type "application/json".
    out.type = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        // Parameters other than charset are skipped; if charset appears twice, the last non-empty
        // value wins.
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        // Quotes are stripped only when they enclose the value: "utf-8" in quotes becomes utf-8.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        if (!value.isEmpty()) out.charset = value;
    }
    return out;
}

} // namespace

std::optional<QString> bodyText(QByteArrayView contentType, const QByteArray &body)
{
    const MediaType media = parseContentType(contentType);
    QByteArray charset;
    if (media.charset)
        charset = *media.charset;
    else if (media.type == "application/json")
        charset = QByteArrayLiteral("UTF-8");
    else
        return QString::fromLatin1(body);

    QStringDecoder decoder(charset.constData());
    // An unknown character set name gives an invalid decoder and therefore no text.
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<QJsonObject> parseObject(QByteArrayView contentType, const QByteArray &body)
{
    const auto text = bodyText(contentType, body);
    if (!text) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QJsonObject decode(int status, QByteArrayView contentType, const QByteArray &body)
{
    QJsonObject object;
    // An empty body skips parsing and counts as an empty object, so a 204 returns {}.
    if (!body.isEmpty()) {
        auto parsed = parseObject(contentType, body);
        if (!parsed) throw ApiException(status, QString::fromUtf16(invalidAnswerText));
        object = std::move(*parsed);
    }
    if (status >= 200 && status <= 299) return object;

    const QJsonValue error = object.value(u"error");
    if (error.isObject()) throw ApiException(status, json::textForm(error.toObject().value(u"message")));
    throw ApiException(status, json::textForm(object.value(u"message")));
}

QJsonObject decodeAbsolute(int status, QByteArrayView contentType, const QByteArray &body)
{
    // The body is parsed before the status check so that an error status can still take its
    // message from it.
    auto parsed = parseObject(contentType, body);
    if (status >= 200 && status <= 299) {
        if (!parsed) throw ApiException(status, QString::fromUtf16(invalidAnswerText));
        return std::move(*parsed);
    }
    std::optional<QString> message;
    if (parsed) {
        const QJsonValue error = parsed->value(u"error");
        if (error.isObject()) message = json::textForm(error.toObject().value(u"message"));
    }
    throw ApiException(status, message);
}

} // namespace api
