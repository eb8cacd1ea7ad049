/*
 * Tests how the app's entry screen picks its face (loading, onboarding, login, verification or
 * main shell) from the stored onboarding flag and tokens. Most tests drive restore() against a
 * scripted HTTP server, and one uses a port with no listener. Each test builds a Fixture that ties
 * an in-memory secure store, a network manager, an ApiClient bound to a base URL, a UI recorder
 * and the AppEntry under test together. Session and ThemeController are process-wide singletons
 * that restore writes into, so init() resets them before every test.
 */
#include "app.h"
#include "await.h"
#include "scripted_server.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"
#include "theme/theme_controller.h"
#include "ui_recorder.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTcpServer>

using test::await;
using Face = AppEntry::Face;

namespace {
// Builds the smallest profile body the entry accepts, holding only an id.
QJsonObject profile(const QString &id) { return QJsonObject{{QStringLiteral("id"), id}}; }

// One entry screen over a fresh in-memory store, talking to `base`.
struct Fixture {
    // Declared before api and entry, which are built from it; members are destroyed in reverse
    // order, so entry goes first, then api, and only then the store and network.
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    std::unique_ptr<AppEntry> entry;

    explicit Fixture(const QString &base)
    {
        // Built in the body rather than in initializers because both need the already constructed
        // storage and network.
        api = std::make_unique<ApiClient>(base, *storage, network);
        entry = std::make_unique<AppEntry>(AppConfig::built(), *api, *storage, ui);
    }
    // Blocks until the write completes, so a value stored before restore() is visible to it.
    void store(const QString &key, const QString &value) { await(storage->write(key, value)); }
    // Yields nullopt for an absent key, which the tests compare against after tokens are deleted.
    std::optional<QString> stored(const QString &key) { return await(storage->read(key)); }
};

// A port on which nothing listens.
quint16 closedPort()
{
    // Listening without a port lets the system pick a free one; the probe closes when it goes out
    // of scope, leaving that port with nothing listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
} // namespace

class AppEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QtTest runs init() before each test slot; earlier tests leave user ids, tokens and a
        // theme in these singletons.
        Session::instance().clear();
        ThemeController::instance().apply(AppThemeId::System);
    }

    void startsOnTheLoadingFace()
    {
        // Port 1 is never contacted here, because restore() is not called and only the state set
        // by the constructor is checked.
        Fixture f(QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(f.entry->face(), Face::Loading);
        QVERIFY(!f.entry->ready());
        QVERIFY(f.entry->showOnboarding());
        QVERIFY(!f.entry->showLogin());
        QVERIFY(!f.entry->verifyEmail());
    }

    void restoreWithoutSession_data()
    {
        // Only the exact text "true" counts as finished onboarding: an absent key (null string, no
        // write) and "yes" both lead to Onboarding.
        QTest::addColumn<QString>("onboardingDone");
        QTest::addColumn<Face>("face");
        QTest::newRow("first start") << QString() << Face::Onboarding;
        QTest::newRow("onboarding done") << QStringLiteral("true") << Face::Login;
        QTest::newRow("other value") << QStringLiteral("yes") << Face::Onboarding;
    }
    void restoreWithoutSession()
    {
        QFETCH(QString, onboardingDone);
        QFETCH(Face, face);
        ScriptedServer server;
        Fixture f(server.baseUrl());
        if (!onboardingDone.isNull()) f.store(QStringLiteral("onboarding_done"), onboardingDone);
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), face);
        QVERIFY(f.entry->ready());
        // showLogin is true in every row, including those that end on Onboarding.
        QVERIFY(f.entry->showLogin());
        // With no access token stored, restore decides locally and sends no request.
        QVERIFY(server.requests().isEmpty());
    }

    void acceptedTokenShowsTheShell()
    {
        ScriptedServer server;
        // The expectation also requires the stored token to arrive as a bearer authorization
        // header; clean() fails if it does not match or is never used.
        server.expect("GET", QStringLiteral("/v1/profile/me"), ScriptedAnswer::data(profile(QStringLiteral("u-42"))))
            .headers.append({"authorization", QByteArray("Bearer stored-token")});
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("access_token"), QStringLiteral("stored-token"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::MainShell);
        QCOMPARE(Session::instance().userId(), QStringLiteral("u-42"));
        QCOMPARE(Session::instance().accessToken(), QStringLiteral("stored-token"));
        QVERIFY2(server.clean(), qPrintable(server.problems().join(u'\n')));
    }

    void numericIdIsTakenAsText()
    {
        ScriptedServer server;
        // The id arrives as the JSON number 42 and must be kept as the text "42".
        server.expect("GET", QStringLiteral("/v1/profile/me"),
                      ScriptedAnswer::data(QJsonObject{{QStringLiteral("id"), 42}}));
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("access_token"), QStringLiteral("t"));
        await(f.entry->restore());
        QCOMPARE(Session::instance().userId(), QStringLiteral("42"));
    }

    void expiredTokenRefreshed()
    {
        ScriptedServer server;
        // Flow: the profile call with old-access gets 401, the entry calls refresh, retries the
        // profile with new-access and gets u1. The new pair must then reach the client, the
        // session and the store.
        server.setHandler([](const RecordedRequest &r) {
            if (r.path == QLatin1String("/v1/auth/refresh"))
                return ScriptedAnswer::data(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("new-access")},
                                                        {QStringLiteral("refreshToken"), QStringLiteral("new-refresh")}});
            if (r.header("authorization") == "Bearer new-access")
                return ScriptedAnswer::data(profile(QStringLiteral("u1")));
            return ScriptedAnswer::error(401, QStringLiteral("Oturum süresi doldu"));
        });
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("onboarding_done"), QStringLiteral("true"));
        f.store(QStringLiteral("access_token"), QStringLiteral("old-access"));
        f.store(QStringLiteral("refresh_token"), QStringLiteral("old-refresh"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::MainShell);
        QCOMPARE(f.api->accessToken(), QStringLiteral("new-access"));
        QCOMPARE(Session::instance().accessToken(), QStringLiteral("new-access"));
        QCOMPARE(f.stored(QStringLiteral("access_token")), QStringLiteral("new-access"));
        QCOMPARE(f.stored(QStringLiteral("refresh_token")), QStringLiteral("new-refresh"));
    }

    void failedRefreshDeletesTokensAndShowsLogin()
    {
        ScriptedServer server;
        // Every request fails with 401, so both the profile call and the refresh are rejected.
        server.setHandler([](const RecordedRequest &r) {
            if (r.path == QLatin1String("/v1/auth/refresh"))
                return ScriptedAnswer::error(401, QStringLiteral("Geçersiz yenileme anahtarı"));
            return ScriptedAnswer::error(401, QStringLiteral("Oturum süresi doldu"));
        });
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("onboarding_done"), QStringLiteral("true"));
        f.store(QStringLiteral("access_token"), QStringLiteral("old-access"));
        f.store(QStringLiteral("refresh_token"), QStringLiteral("old-refresh"));
        // Set beforehand to show that a failed refresh clears the whole session, not only its
        // tokens.
        Session::instance().setOpenConversationId(QStringLiteral("c1"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Login);
        QCOMPARE(f.stored(QStringLiteral("access_token")), std::nullopt);
        QCOMPARE(f.stored(QStringLiteral("refresh_token")), std::nullopt);
        // The onboarding flag survives, which is why the face is Login rather than Onboarding.
        QCOMPARE(f.stored(QStringLiteral("onboarding_done")), QStringLiteral("true"));
        QCOMPARE(Session::instance().userId(), std::nullopt);
        QCOMPARE(Session::instance().accessToken(), std::nullopt);
        QCOMPARE(Session::instance().openConversationId(), std::nullopt);
        QCOMPARE(f.api->accessToken(), std::nullopt);
    }

    void unreachableServerKeepsStoredTokens()
    {
        // A connection failure is not a rejection: restore shows Login and loads no token into
        // memory, yet leaves the stored tokens for a later attempt.
        Fixture f(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        f.store(QStringLiteral("onboarding_done"), QStringLiteral("true"));
        f.store(QStringLiteral("access_token"), QStringLiteral("a"));
        f.store(QStringLiteral("refresh_token"), QStringLiteral("r"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Login);
        QCOMPARE(Session::instance().accessToken(), std::nullopt);
        QCOMPARE(f.api->accessToken(), std::nullopt);
        QCOMPARE(f.stored(QStringLiteral("access_token")), QStringLiteral("a"));
        QCOMPARE(f.stored(QStringLiteral("refresh_token")), QStringLiteral("r"));
    }

    void dataNotAnObjectTwice()
    {
        ScriptedServer server;
        // Expectations are consumed in order: an array as data, a refresh returning only an access
        // token, then a string as data. Two non-object answers end restore on the no-session face,
        // which is Onboarding here because no flag is stored.
        server.expect("GET", QStringLiteral("/v1/profile/me"), ScriptedAnswer::data(QJsonArray{}));
        server.expect("POST", QStringLiteral("/v1/auth/refresh"),
                      ScriptedAnswer::data(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("a2")}}));
        server.expect("GET", QStringLiteral("/v1/profile/me"), ScriptedAnswer::data(QStringLiteral("nope")));
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("access_token"), QStringLiteral("a1"));
        f.store(QStringLiteral("refresh_token"), QStringLiteral("r1"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Onboarding);
        QVERIFY(f.entry->showLogin());
        QVERIFY2(server.clean(), qPrintable(server.problems().join(u'\n')));
        // Nothing is cleared: the refreshed tokens stay in the store and in the session.
        QCOMPARE(f.stored(QStringLiteral("access_token")), QStringLiteral("a2"));
        // The refresh reply had no refreshToken, so the old one stays.
        QCOMPARE(f.stored(QStringLiteral("refresh_token")), QStringLiteral("r1"));
        QCOMPARE(Session::instance().accessToken(), QStringLiteral("a2"));
    }

    void dataNotAnObjectWithoutRefreshToken()
    {
        ScriptedServer server;
        server.expect("GET", QStringLiteral("/v1/profile/me"), ScriptedAnswer::data(QJsonArray{}));
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("onboarding_done"), QStringLiteral("true"));
        f.store(QStringLiteral("access_token"), QStringLiteral("a1"));
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Login);
        // Without a refresh token a malformed profile triggers no refresh; only the single profile
        // request is sent.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(f.stored(QStringLiteral("access_token")), QStringLiteral("a1"));
    }

    void unreadableStoreStillLeavesLoading()
    {
        ScriptedServer server;
        Fixture f(server.baseUrl());
        // The store is made unreadable; restore must still leave Loading and behave as if nothing
        // were stored.
        f.storage->setFailingForTesting(true, false);
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Onboarding);
    }

    void restoresTheThemeFirst()
    {
        ScriptedServer server;
        Fixture f(server.baseUrl());
        // The app object restores the stored theme id before anything else, and its frame
        // properties follow the controller.
        f.store(QStringLiteral("theme_id"), QStringLiteral("gece"));
        NuvexApp app(AppConfig::built(), *f.api, *f.storage);
        await(app.entry()->restore());
        QCOMPARE(ThemeController::instance().current(), AppThemeId::Gece);
        QCOMPARE(app.frameTheme(), QStringLiteral("gece"));
        QVERIFY(app.frameDark());
        // Applying System afterwards shows that the frame keeps following controller changes after
        // restore.
        ThemeController::instance().apply(AppThemeId::System);
        QCOMPARE(app.frameTheme(), QStringLiteral("bordo"));
        QVERIFY(!app.frameDark());
    }

    void callbacksMoveBetweenFaces()
    {
        ScriptedServer server;
        Fixture f(server.baseUrl());
        await(f.entry->restore());
        QCOMPARE(f.entry->face(), Face::Onboarding);

        // The face changes at once while the flag write completes later, so the check below polls
        // with QTRY_COMPARE.
        f.entry->completeOnboarding();
        QCOMPARE(f.entry->face(), Face::Login);
        QTRY_COMPARE(f.stored(QStringLiteral("onboarding_done")), QStringLiteral("true"));

        f.entry->backFromLogin();
        QCOMPARE(f.entry->face(), Face::Onboarding);
        // Returns to Login so verification can start from there.
        f.entry->completeOnboarding();

        f.entry->startVerify(QStringLiteral("ayse@example.com"));
        QCOMPARE(f.entry->face(), Face::Verification);
        QCOMPARE(f.entry->verifyEmail(), QStringLiteral("ayse@example.com"));

        // Back from verification returns to login, not to onboarding.
        f.entry->backFromVerification();
        // Verification always returns to Login, and leaving it clears the e-mail.
        QCOMPARE(f.entry->face(), Face::Login);
        QVERIFY(!f.entry->verifyEmail());

        f.entry->startVerify(QStringLiteral("ayse@example.com"));
        f.entry->completeLogin();
        QCOMPARE(f.entry->face(), Face::MainShell);

        f.entry->logout();
        QCOMPARE(f.entry->face(), Face::Login);
        // After logout, onboarding is not offered again.
        QVERIFY(!f.entry->showOnboarding());
    }

    void onboardingWriteFailureIsSilent()
    {
        ScriptedServer server;
        Fixture f(server.baseUrl());
        await(f.entry->restore());
        // From here writes fail, so the flag written by completeOnboarding is lost.
        f.storage->setFailingForTesting(false, true);
        f.entry->completeOnboarding();
        QCOMPARE(f.entry->face(), Face::Login);
        // Gives the failing asynchronous write time to finish before writes are restored and the
        // store is read.
        QTest::qWait(20);
        f.storage->setFailingForTesting(false, false);
        QCOMPARE(f.stored(QStringLiteral("onboarding_done")), std::nullopt);
        // The failure must not reach the user as a notice.
        QVERIFY(f.ui.notices.isEmpty());
    }

    void restoreRunsOnce()
    {
        ScriptedServer server;
        server.expect("GET", QStringLiteral("/v1/profile/me"), ScriptedAnswer::data(profile(QStringLiteral("u1"))));
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("access_token"), QStringLiteral("t"));
        // A second call made while the first is running must not start another profile request;
        // awaiting in reverse order checks that both tasks still complete.
        auto first = f.entry->restore();
        auto second = f.entry->restore();
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(server.requests().size(), 1);
    }

    void closedRootDropsTheResult()
    {
        ScriptedServer server;
        // The delay keeps the reply in flight long enough to destroy the entry first.
        server.expect("GET", QStringLiteral("/v1/profile/me"),
                      ScriptedAnswer::data(profile(QStringLiteral("u1"))).delayed(200));
        Fixture f(server.baseUrl());
        f.store(QStringLiteral("access_token"), QStringLiteral("t"));
        auto task = f.entry->restore();
        QVERIFY(server.waitForRequests(1));
        // The task must outlive the entry it came from, and its late result must not write to the
        // session.
        f.entry.reset();
        await(std::move(task));
        QCOMPARE(Session::instance().userId(), std::nullopt);
    }
};

TOLAMI_TEST_MAIN(AppEntryTest)
#include "app_entry_test.moc"
