/*
 * Tests GoogleAuthService's sign-in path. The service opens an authorisation URL in a browser,
 * takes a loopback redirect carrying a code and a state, then exchanges the code with PKCE at a
 * token endpoint. Browser stands in for the system browser: it records the URL's query and, when
 * given a redirect query, requests the redirect_uri itself. ScriptedServer serves both endpoints
 * through endpointsAt. The cases cover a missing client id, the fields of the exchange form, and
 * which exception each failed outcome raises.
 */
#include "await.h"
#include "scripted_server.h"
#include "services/google_auth.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using test::await;

namespace {
// Plays the browser: records the authorisation request and answers the loopback redirect.
struct Browser {
    QNetworkAccessManager network;
    QUrlQuery asked;
    QString redirectQuery; // appended to the redirect; "%STATE%" becomes the request's state
    int opened = 0;

    GoogleAuthService::BrowserOpener opener()
    {
        return [this](const QUrl &url) {
            ++opened;
            asked = QUrlQuery(url);
            // With no redirect query, the browser never comes back, so the service can only end by
            // its timeout.
            if (redirectQuery.isEmpty()) return true;
            // redirect_uri is decoded to build the URL, while the state is inserted still encoded,
            // so it goes back in the query exactly as it was sent.
            QUrl back(asked.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
            QString query = redirectQuery;
            query.replace(u"%STATE%"_s, asked.queryItemValue(u"state"_s, QUrl::FullyEncoded));
            back.setQuery(query);
            QNetworkReply *reply = network.get(QNetworkRequest(back));
            // The reply only needs to reach the loopback listener; it deletes itself when finished
            // and its content is unused.
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return true;
        };
    }
};

// The token exchange body is form-urlencoded, so it parses as a URL query.
QUrlQuery formOf(const RecordedRequest &r) { return QUrlQuery(QString::fromUtf8(r.body)); }
} // namespace

class GoogleAuthTest : public QObject {
    Q_OBJECT

    static GoogleAuthService::Endpoints endpointsAt(const ScriptedServer &server)
    {
        // Both the authorisation and token endpoints point at the scripted server.
        return {QUrl(server.baseUrl() + u"/o/oauth2/v2/auth"_s), QUrl(server.baseUrl() + u"/token"_s)};
    }

private Q_SLOTS:
    void emptyClientIdFailsAtOnce()
    {
        int opened = 0;
        GoogleAuthService service(QString(), GoogleAuthService::googleEndpoints(), [&opened](const QUrl &) {
            ++opened;
            return true;
        }, std::chrono::seconds(5));
        auto task = service.signInAndGetIdToken();
        // With an empty client id, the task is already finished before anything is awaited, and
        // the opener never runs.
        QVERIFY(task.isReady());
        QVERIFY_THROWS_EXCEPTION(GoogleNotConfiguredException, await(std::move(task)));
        QCOMPARE(opened, 0);
        QCOMPARE(GoogleNotConfiguredException::text(), u"Google girişi yapılandırılmadı (GOOGLE_SERVER_CLIENT_ID eksik)."_s);
        QCOMPARE(QString::fromUtf8(GoogleNotConfiguredException().what()), GoogleNotConfiguredException::text());
    }

    void codeIsExchangedWithPkce()
    {
        ScriptedServer server;
        server.expect("POST", u"/token"_s,
                      ScriptedAnswer::json(200, QJsonObject{{u"access_token"_s, u"at"_s},
                                                            {u"id_token"_s, u"google-id-token"_s},
                                                            {u"token_type"_s, u"Bearer"_s},
                                                            {u"expires_in"_s, 3599}}));
        Browser browser;
        // The code is percent-encoded as "4%2F0Abc", and the exchange must send it decoded as
        // "4/0Abc".
        browser.redirectQuery = u"code=4%2F0Abc&state=%STATE%&scope=openid"_s;
        GoogleAuthService service(u"client-1.apps"_s, endpointsAt(server), browser.opener(), std::chrono::seconds(10));
        QCOMPARE(await(service.signInAndGetIdToken()), u"google-id-token"_s);

        QCOMPARE(browser.opened, 1);
        QCOMPARE(browser.asked.queryItemValue(u"client_id"_s), u"client-1.apps"_s);
        QCOMPARE(browser.asked.queryItemValue(u"response_type"_s), u"code"_s);
        QCOMPARE(browser.asked.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
        QVERIFY(browser.asked.queryItemValue(u"scope"_s, QUrl::FullyDecoded).contains(u"openid"_s));
        const QUrl redirect(browser.asked.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), u"127.0.0.1"_s);

        const auto exchanges = server.requestsTo("POST", u"/token"_s);
        QCOMPARE(exchanges.size(), 1);
        const QUrlQuery form = formOf(exchanges[0]);
        QCOMPARE(form.queryItemValue(u"grant_type"_s), u"authorization_code"_s);
        QCOMPARE(form.queryItemValue(u"code"_s, QUrl::FullyDecoded), u"4/0Abc"_s);
        const QByteArray verifier = form.queryItemValue(u"code_verifier"_s, QUrl::FullyDecoded).toLatin1();
        // PKCE verifiers must be at least 43 characters long.
        QVERIFY(verifier.size() >= 43);
        // Deriving the challenge from the sent verifier proves that the exchange used the verifier
        // matching the challenge in the browser URL.
        QCOMPARE(GoogleAuthService::challengeFor(verifier),
                 browser.asked.queryItemValue(u"code_challenge"_s, QUrl::FullyDecoded).toLatin1());
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<QJsonObject>("tokens");
        QTest::addColumn<QString>("error");
        const QString code = u"code=abc&state=%STATE%"_s;
        const QJsonObject noIdToken{{u"access_token"_s, u"at"_s}, {u"token_type"_s, u"Bearer"_s}};
        QTest::newRow("declined") << u"error=access_denied&state=%STATE%"_s << 0 << QJsonObject() << u"cancelled"_s;
        // An empty redirect leaves the browser open with no answer, and running out the 1500 ms
        // timeout counts as cancellation.
        QTest::newRow("browser closed") << QString() << 0 << QJsonObject() << u"cancelled"_s;
        QTest::newRow("no identity token") << code << 200 << noIdToken << u"missing"_s;
        QTest::newRow("exchange refused") << code << 400 << QJsonObject{{u"error"_s, u"invalid_grant"_s}}
                                          << u"other"_s;
    }
    void outcomes()
    {
        QFETCH(QString, redirect);
        QFETCH(int, tokenStatus);
        QFETCH(QJsonObject, tokens);
        QFETCH(QString, error);
        ScriptedServer server;
        // A status of 0 means no token exchange is scripted, because those outcomes end before the
        // exchange.
        if (tokenStatus) server.expect("POST", u"/token"_s, ScriptedAnswer::json(tokenStatus, tokens));
        Browser browser;
        browser.redirectQuery = redirect;
        GoogleAuthService service(u"client-1"_s, endpointsAt(server), browser.opener(), std::chrono::milliseconds(1500));
        QString got;
        try {
            await(service.signInAndGetIdToken());
        } catch (const GoogleSignInCancelledException &) {
            got = u"cancelled"_s;
        } catch (const GoogleIdTokenMissingException &) {
            got = u"missing"_s;
        } catch (const std::exception &) {
            got = u"other"_s;
        }
        QCOMPARE(got, error);
    }

    void browserThatCannotOpenFails()
    {
        ScriptedServer server;
        GoogleAuthService service(u"client-1"_s, endpointsAt(server), [](const QUrl &) { return false; },
                                  std::chrono::seconds(5));
        // An opener that returns false ends sign-in with an error before any request reaches the
        // server.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(service.signInAndGetIdToken()));
        QVERIFY(server.requests().isEmpty());
    }
};

TOLAMI_TEST_MAIN(GoogleAuthTest)
#include "google_auth_test.moc"
