#pragma once
// Process-wide values of the running session: who is signed in, the token in force,
// the API base and the conversation open on screen.

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

class Session : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString userId READ userIdText NOTIFY userIdChanged)
    Q_PROPERTY(QString apiBase READ apiBase NOTIFY apiBaseChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accessTokenChanged)

public:
    static Session &instance();
    static Session *create(QQmlEngine *, QJSEngine *);

    const std::optional<QString> &userId() const { return m_userId; }
    QString userIdText() const { return m_userId.value_or(QString()); }
    void setUserId(std::optional<QString> id);

    const std::optional<QString> &accessToken() const { return m_accessToken; }
    void setAccessToken(std::optional<QString> token);
    bool signedIn() const { return m_accessToken.has_value(); }

    const QString &apiBase() const { return m_apiBase; }
    void setApiBase(QString base);

    const std::optional<QString> &openConversationId() const { return m_openConversationId; }
    void setOpenConversationId(std::optional<QString> id);
    // Clears the open conversation only if it still names `id`.
    void clearOpenConversation(const QString &id);

    // Clears user id, token and open conversation together.
    void clear();

    // "authorization: Bearer <token>" when a token is held; otherwise empty.
    // Only C++ reads this: the token never reaches QML.
    QList<std::pair<QByteArray, QByteArray>> authHeaders() const;

    // Absent for an empty path; http(s) URLs unchanged; otherwise apiBase + path (absent without a base).
    std::optional<QString> resolveAvatar(const std::optional<QString> &path) const;
    // The same for QML: an empty string stands for absent.
    Q_INVOKABLE QString resolveAvatarUrl(const QString &path) const;

Q_SIGNALS:
    void userIdChanged();
    void accessTokenChanged();
    void apiBaseChanged();
    void openConversationIdChanged();

private:
    Session() = default;
    std::optional<QString> m_userId;
    std::optional<QString> m_accessToken;
    QString m_apiBase;
    std::optional<QString> m_openConversationId;
};
