/*
 * Checks the process-wide Session singleton: how it turns avatar paths into URLs, how it builds
 * the authorization header from the access token, and when it clears the open conversation. Every
 * test works on Session::instance(), so each one first sets the state it later reads.
 */
#include "services/session.h"
#include "test_main.h"

class SessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolveAvatar_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path"); // null: absent
        QTest::addColumn<QString>("expected"); // null: absent
        const QString base = QStringLiteral("https://api.example.com");
        QTest::newRow("leading slash") << base << QStringLiteral("/files/a.jpg") << QStringLiteral("https://api.example.com/files/a.jpg");
        QTest::newRow("no slash: joined as is") << base << QStringLiteral("files/a.jpg") << QStringLiteral("https://api.example.comfiles/a.jpg");
        QTest::newRow("https unchanged") << base << QStringLiteral("https://cdn.example.org/a.jpg") << QStringLiteral("https://cdn.example.org/a.jpg");
        QTest::newRow("http unchanged") << base << QStringLiteral("http://x/a.jpg") << QStringLiteral("http://x/a.jpg");
        // An empty or null path, or a null base, yields no URL.
        QTest::newRow("empty path") << base << QStringLiteral("") << QString();
        QTest::newRow("absent path") << base << QString() << QString();
        QTest::newRow("no base") << QString() << QStringLiteral("/a.jpg") << QString();
        QTest::newRow("base slash kept") << QStringLiteral("https://api.example.com/") << QStringLiteral("/a.jpg") << QStringLiteral("https://api.example.com//a.jpg");
    }
    void resolveAvatar()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        Session &s = Session::instance();
        s.setApiBase(base);
        // A null QString column becomes nullopt for the optional overload, while resolveAvatarUrl
        // gets the null string itself and must then return an empty QString.
        const auto got = s.resolveAvatar(path.isNull() ? std::nullopt : std::optional<QString>(path));
        QCOMPARE(got, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
        QCOMPARE(s.resolveAvatarUrl(path), expected.isNull() ? QString() : expected);
    }

    void authHeaders()
    {
        Session &s = Session::instance();
        // With no token there are no headers at all, not an empty Bearer value.
        s.setAccessToken(std::nullopt);
        QVERIFY(s.authHeaders().isEmpty());
        s.setAccessToken(QStringLiteral("tok"));
        const auto headers = s.authHeaders();
        QCOMPARE(headers.size(), 1);
        // The header name must be the lowercase bytes "authorization", and the value is "Bearer "
        // followed by the token.
        QCOMPARE(headers.first().first, QByteArray("authorization"));
        QCOMPARE(headers.first().second, QByteArray("Bearer tok"));
    }

    void clearingTheOpenConversationOnlyWhenItStillNamesIt()
    {
        Session &s = Session::instance();
        s.setOpenConversationId(QStringLiteral("c2"));
        // Clearing c1 while c2 is open leaves c2 in place, so a late clear for a conversation that
        // was already left cannot close the current one.
        s.clearOpenConversation(QStringLiteral("c1"));
        QCOMPARE(s.openConversationId(), QStringLiteral("c2"));
        s.clearOpenConversation(QStringLiteral("c2"));
        QCOMPARE(s.openConversationId(), std::nullopt);
    }

};

TOLAMI_TEST_MAIN(SessionTest)
#include "session_test.moc"
