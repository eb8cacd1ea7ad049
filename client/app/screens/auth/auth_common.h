#pragma once
// What the signed-out screens share: the form rules and storing the session a sign-in returned.

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;
class SecureStorage;

namespace auth {

inline constexpr int minPasswordLength = 12;
inline constexpr int codeLength = 6;

// The rule of every e-mail field: an "@" somewhere in the text as typed.
bool looksLikeEmail(const QString &text);
// What a code field keeps of typed or pasted text: ASCII digits only, at most `max` of them.
QString digitsOnly(const QString &text, int max = codeLength);
// Keeps the digits of `typed` in `code`; true when the field must be told (changed, or
// something typed was refused and the field still shows it).
inline bool takeCode(QString &code, const QString &typed)
{
    const QString kept = digitsOnly(typed);
    const bool tell = code != kept || typed != kept;
    code = kept;
    return tell;
}

// Takes "data"."accessToken", "data"."refreshToken" and "data"."user"."id" from a sign-in answer,
// hands the token to the client, stores both tokens and fills the session. Throws ApiException 502
// when the answer holds no access token.
QCoro::Task<> saveSession(ApiClient &api, SecureStorage &storage, QJsonObject answer);

} // namespace auth
