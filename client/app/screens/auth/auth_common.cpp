/*
 * Form helpers for the signed-out screens, and storing the tokens and user id of a sign-in answer.
 */
#include "screens/auth/auth_common.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"

using namespace Qt::StringLiterals;

namespace auth {

bool looksLikeEmail(const QString &text) { return text.contains(u'@'); }

QString digitsOnly(const QString &text, int max)
{
    QString out;
    for (const QChar c : text) {
        // Checked before each character, so with max 6, "12 34-56 78" gives "123456" and stops at
        // the 7.
        if (out.size() >= max) break;
        if (c >= u'0' && c <= u'9') out.append(c);
    }
    return out;
}

QCoro::Task<> saveSession(ApiClient &api, SecureStorage &storage, QJsonObject answer)
{
    std::optional<QString> access;
    std::optional<QString> refresh;
    std::optional<QString> userId;
    if (const QJsonValue data = answer.value(u"data"_s); data.isObject()) {
        const QJsonObject d = data.toObject();
        access = json::optText(d, u"accessToken");
        refresh = json::optText(d, u"refreshToken");
        if (const QJsonValue user = d.value(u"user"_s); user.isObject())
            userId = json::optText(user.toObject(), u"id");
    }
    // A missing or empty token throws before anything is stored, so no partial session is left.
    if (!access || access->isEmpty()) throw ApiException(502, u"Sunucu token üretmedi"_s);

    api.setAccessToken(access);
    co_await storage.write(u"access_token"_s, *access);
    // Without a refresh token, write is not called for it and the stored entry stays untouched.
    if (refresh && !refresh->isEmpty()) co_await storage.write(u"refresh_token"_s, *refresh);
    // userId is empty when the answer has no "user" object or no id in it.
    Session::instance().setUserId(userId);
    Session::instance().setAccessToken(access);
}

} // namespace auth
