/*
 * Holds one process-wide session object shared by C++ and QML. Each setter emits its change signal
 * only when the new value differs, so bindings refresh only on real changes. The held token and
 * API base also feed the auth header and avatar URL helpers.
 */
#include "services/session.h"

Session &Session::instance()
{
    // Created with new and never deleted, so it is never destroyed during process exit. C++ and
    // the QML engine get the same object.
    static Session *s = new Session; // lives for the whole process, shared with QML
    return *s;
}

Session *Session::create(QQmlEngine *, QJSEngine *)
{
    // CppOwnership stops the QML engine from deleting the singleton it is handed.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void Session::setUserId(std::optional<QString> id)
{
    if (m_userId == id) return;
    m_userId = std::move(id);
    Q_EMIT userIdChanged();
}

void Session::setAccessToken(std::optional<QString> token)
{
    if (m_accessToken == token) return;
    m_accessToken = std::move(token);
    Q_EMIT accessTokenChanged();
}

void Session::setApiBase(QString base)
{
    if (m_apiBase == base) return;
    m_apiBase = std::move(base);
    Q_EMIT apiBaseChanged();
}

void Session::setOpenConversationId(std::optional<QString> id)
{
    if (m_openConversationId == id) return;
    m_openConversationId = std::move(id);
    Q_EMIT openConversationIdChanged();
}

void Session::clearOpenConversation(const QString &id)
{
    // The comparison is false when no conversation is open, so nothing changes then.
    if (m_openConversationId == id) setOpenConversationId(std::nullopt);
}

void Session::clear()
{
    setUserId(std::nullopt);
    setAccessToken(std::nullopt);
    setOpenConversationId(std::nullopt);
}

QList<std::pair<QByteArray, QByteArray>> Session::authHeaders() const
{
    if (!m_accessToken) return {};
    return {{QByteArrayLiteral("authorization"), "Bearer " + m_accessToken->toUtf8()}};
}

std::optional<QString> Session::resolveAvatar(const std::optional<QString> &path) const
{
    if (!path || path->isEmpty()) return std::nullopt;
    // The "http" prefix covers https too.
    if (path->startsWith(QLatin1String("http"))) return *path;
    if (m_apiBase.isEmpty()) return std::nullopt;
    // Plain concatenation with no slash added: base B and path "/a.png" give B + "/a.png".
    return m_apiBase + *path;
}

QString Session::resolveAvatarUrl(const QString &path) const
{
    return resolveAvatar(path.isEmpty() ? std::nullopt : std::optional<QString>(path)).value_or(QString());
}
