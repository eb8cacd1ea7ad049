/*
 * Drives LoginScreen through its sign-in, registration and Google paths against a ScriptedServer.
 * A UiRecorder records what the screen shows, and counters in Fixture record the callbacks it
 * makes. Each test builds a Fixture, fills the fields through the screen's setters, and awaits
 * submitTask or signInWithGoogleTask. It then compares the server's recorded requests, the stored
 * tokens, the Session singleton and the notices. Session is process-wide, so init clears it before
 * every test to keep one test's login out of the next. Messages are compared word for word, so any
 * change to the screen's wording must be made here as well.
 */
#include "await.h"
#include "core/errors.h"
#include "scripted_server.h"
#include "screens/auth/forgot_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_sheets.h"
#include "services/api_client.h"
#include "services/google_auth.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTcpServer>

using namespace Qt::StringLiterals;
using test::await;

// Lets failureNotices carry whole scripted answers in a table column.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {
// Builds the data of a successful auth answer. The user id is a QJsonValue so a test can send the
// number 42 and expect the session to hold the string "42".
QJsonObject signedIn(const QJsonValue &access, const QJsonValue &refresh, const QJsonValue &userId)
{
    return QJsonObject{{u"accessToken"_s, access},
                       {u"refreshToken"_s, refresh},
                       {u"user"_s, QJsonObject{{u"id"_s, userId}}}};
}

// The probe listens on a port the OS picks and closes it when it goes out of scope on return. A
// connection to that port is then expected to be refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A login screen over a fresh store, talking to `base` (the scripted server by default).
struct Fixture {
    // Declared first because the constructor reads its baseUrl to configure the client.
    ScriptedServer server;
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    AppConfig config = AppConfig::built();
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    int logins = 0;
    int backs = 0;
    QStringList verifications;
    // Declared last so it is destroyed first, before the client, storage and recorder that were
    // passed to it.
    std::unique_ptr<LoginScreen> screen;

    // An empty base points the client at the scripted server. unreachableServerNamesTheHost passes
    // a closed port instead.
    explicit Fixture(QString base = {})
    {
        config.apiBaseUrl = base.isEmpty() ? server.baseUrl() : base;
        // With no client id, Google sign-in counts as not configured, which
        // googleNotConfiguredSendsNothing relies on. Tests that need Google inject a sign-in
        // function instead.
        config.googleServerClientId.clear();
        api = std::make_unique<ApiClient>(config.apiBaseUrl, *storage, network);
        // The three callbacks record, in order: a completed login, the address handed on to
        // verification, and a back action.
        screen = std::make_unique<LoginScreen>([this] { ++logins; },
                                               [this](const QString &email) { verifications.append(email); },
                                               [this] { ++backs; }, config, *api, *storage, ui);
    }
    // age defaults to true so the 18+ check passes and only the field rules decide. consentNotices
    // passes false.
    void fill(const QString &email, const QString &password, bool age = true)
    {
        screen->setEmail(email);
        screen->setPassword(password);
        screen->setAgeConfirmed(age);
    }
    // Registration also needs a display name and the KVKK tick. The tick is set here so that only
    // the field rules can fail.
    void fillRegistration(const QString &email, const QString &password, const QString &name)
    {
        screen->setIsLogin(false);
        fill(email, password);
        screen->setDisplayName(name);
        screen->setKvkkAccepted(true);
    }
    // Blocks on the asynchronous read; nullopt means the key was never written.
    std::optional<QString> stored(const QString &key) { return await(storage->read(key)); }
};
} // namespace

class LoginScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Session::instance().clear(); }

    // Rules are checked on submit; a failing rule shows its message and sends nothing.
    void fieldRules_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("nameError");
        // Twelve characters is the shortest password that passes; the "11 characters" row sits one
        // below it.
        const QString pw12 = u"abcdefghijkl"_s;
        const QString shortPw = u"Şifre en az 12 karakter olmalı."_s;
        QTest::newRow("11 characters") << false << u"a@b.co"_s << u"abcdefghijk"_s << QString() << QString()
                                       << shortPw << QString();
        QTest::newRow("no at sign") << false << u"ab.co"_s << pw12 << QString() << u"Geçerli bir e-posta yaz."_s
                                    << QString() << QString();
        // The name is trimmed before its length rule, so "  x  " counts as one character.
        QTest::newRow("name of one letter after trimming")
            << true << u"a@b.co"_s << pw12 << u"  x  "_s << QString() << QString()
            << u"Görünen ad en az 2 karakter olmalı."_s;
        // An empty email, a five-character password and an empty name fail all three rules in a
        // single submit.
        QTest::newRow("all at once") << true << QString() << u"short"_s << QString()
                                     << u"Geçerli bir e-posta yaz."_s << shortPw
                                     << u"Görünen ad en az 2 karakter olmalı."_s;
    }
    void fieldRules()
    {
        QFETCH(bool, registration);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, name);
        Fixture f;
        if (registration)
            f.fillRegistration(email, password, name);
        else
            f.fill(email, password);
        // submitTask returns the submission as an awaitable task, so the checks below see its
        // finished state.
        await(f.screen->submitTask());
        // QTEST compares against the named column of the current row; an empty QString means no
        // error is shown for that field.
        QTEST(f.screen->emailError(), "emailError");
        QTEST(f.screen->passwordError(), "passwordError");
        QTEST(f.screen->displayNameError(), "nameError");
        QVERIFY(f.server.requests().isEmpty());
        // Rule failures appear as field errors only, never as notices.
        QVERIFY(f.ui.notices.isEmpty());
        QVERIFY(!f.screen->busy());
        // Typed values stay.
        QCOMPARE(f.screen->email(), email);
        QCOMPARE(f.screen->password(), password);
    }

    // The email is trimmed but the password is sent as typed: twelve spaces meet the length rule
    // and must arrive unchanged.
    void signInSendsTrimmedEmailAndPasswordAsTyped()
    {
        Fixture f;
        const QString spaces(12, u' ');
        // expect returns the expectation it records; setting its json makes the server check the
        // request body too.
        f.server
            .expect("POST", u"/v1/auth/login"_s,
                    ScriptedAnswer::data(signedIn(u"acc-1"_s, u"ref-1"_s, 42)))
            .json = QJsonObject{{u"email"_s, u"ayse@ornek.com"_s}, {u"password"_s, spaces}};
        f.fill(u"  ayse@ornek.com \t"_s, spaces);
        await(f.screen->submitTask());
        // On failure, the server's problems are printed, one per line.
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        QCOMPARE(f.logins, 1);
        QVERIFY(f.ui.notices.isEmpty());
        // The tokens must reach three places: the client, secure storage and the Session
        // singleton. The numeric id 42 becomes the text "42".
        QCOMPARE(f.api->accessToken(), u"acc-1"_s);
        QCOMPARE(f.stored(u"access_token"_s), u"acc-1"_s);
        QCOMPARE(f.stored(u"refresh_token"_s), u"ref-1"_s);
        QCOMPARE(Session::instance().userId(), u"42"_s);
        QCOMPARE(Session::instance().accessToken(), u"acc-1"_s);
        QVERIFY(!f.screen->busy());
    }

    // An empty refresh token must not be written, and an answer without a user leaves the
    // session's user id empty. The login itself still counts.
    void emptyRefreshTokenIsNotStored()
    {
        Fixture f;
        f.server.expect("POST", u"/v1/auth/login"_s,
                        ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"acc"_s}, {u"refreshToken"_s, u""_s}}));
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        await(f.screen->submitTask());
        QCOMPARE(f.logins, 1);
        QCOMPARE(f.stored(u"refresh_token"_s), std::nullopt);
        QCOMPARE(Session::instance().userId(), std::nullopt);
    }

    // Undefined in sentInvite means the inviteCode key must be absent from the body. A blank code
    // is dropped and a real code is sent trimmed.
    void registration_data()
    {
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QJsonValue>("sentInvite");
        QTest::newRow("no invite code") << QString() << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("blank invite code") << u"   "_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("invite code trimmed") << u" DAVET42 "_s << QJsonValue(u"DAVET42"_s);
    }
    void registration()
    {
        QFETCH(QString, invite);
        QFETCH(QJsonValue, sentInvite);
        Fixture f;
        QJsonObject expected{{u"email"_s, u"can@ornek.com"_s},
                             {u"password"_s, u"uzun bir şifre"_s},
                             {u"displayName"_s, u"Can"_s},
                             {u"consentVersion"_s, u"kvkk-v1"_s},
                             {u"ageConfirmed"_s, true}};
        // The invite is added only when defined, so the expected body lacks the key in the first
        // two rows.
        if (!sentInvite.isUndefined()) expected.insert(u"inviteCode"_s, sentInvite);
        // A 201 with empty data is a successful registration.
        f.server.expect("POST", u"/v1/auth/register"_s, ScriptedAnswer::data(QJsonObject{}, 201)).json = expected;
        f.fillRegistration(u" can@ornek.com "_s, u"uzun bir şifre"_s, u"  Can "_s);
        f.screen->setInviteCode(invite);
        await(f.screen->submitTask());
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        // Registration does not log in: it hands the trimmed address to the verification callback
        // and stores no token.
        QCOMPARE(f.verifications, QStringList{u"can@ornek.com"_s});
        QCOMPARE(f.logins, 0);
        QVERIFY(f.ui.notices.isEmpty());
        QCOMPARE(f.stored(u"access_token"_s), std::nullopt);
    }

    // Each row leaves out one tick with otherwise valid fields, so the notice is the only outcome.
    // The 18+ notice applies in both modes and the KVKK notice only in registration.
    void consentNotices_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("age");
        QTest::addColumn<bool>("kvkk");
        QTest::addColumn<QString>("notice");
        QTest::newRow("sign-in without 18+") << false << false << false
                                             << u"Devam etmek için 18 yaşından büyük olduğunu onayla."_s;
        QTest::newRow("registration without 18+") << true << false << true
                                                  << u"Devam etmek için 18 yaşından büyük olduğunu onayla."_s;
        QTest::newRow("registration without KVKK") << true << true << false
                                                   << u"Kayıt için KVKK aydınlatma metnini onaylaman gerekli."_s;
    }
    void consentNotices()
    {
        QFETCH(bool, registration);
        QFETCH(bool, age);
        QFETCH(bool, kvkk);
        Fixture f;
        f.screen->setIsLogin(!registration);
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s, age);
        // The name is set in both modes so that a missing name cannot be the reason registration
        // stops.
        f.screen->setDisplayName(u"Ali"_s);
        f.screen->setKvkkAccepted(kvkk);
        await(f.screen->submitTask());
        QFETCH(QString, notice);
        QCOMPARE(f.ui.notices, QStringList{notice});
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(!f.screen->busy());
    }

    void doubleSubmitSendsOneRequest()
    {
        Fixture f;
        // The answer is held back 300 ms so the second submit lands while the first is still in
        // flight.
        f.server.expect("POST", u"/v1/auth/login"_s, ScriptedAnswer::data(signedIn(u"a"_s, u"r"_s, u"u"_s)).delayed(300));
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        f.screen->submit();
        // busy and the waiting label change before submit returns, which is what lets the second
        // call see them.
        QVERIFY(f.screen->busy());
        QCOMPARE(f.screen->primaryLabel(), u"Lütfen bekle…"_s);
        f.screen->submit();
        // QTRY_COMPARE polls the event loop until the login callback has run or the default
        // timeout ends.
        QTRY_COMPARE(f.logins, 1);
        // The extra wait gives a second request time to reach the server before the requests are
        // counted.
        QTest::qWait(100);
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(!f.screen->busy());
        // Once the answer is handled, the button goes back to the sign-in label.
        QCOMPARE(f.screen->primaryLabel(), u"Giriş yap"_s);
    }

    // An unverified address goes straight to the code, without a notice.
    void forbiddenOpensVerification_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::newRow("sign-in") << false;
        QTest::newRow("registration") << true;
    }
    void forbiddenOpensVerification()
    {
        QFETCH(bool, registration);
        Fixture f;
        // The same 403 is answered on whichever endpoint the mode uses.
        const QString path = registration ? u"/v1/auth/register"_s : u"/v1/auth/login"_s;
        f.server.expect("POST", path, ScriptedAnswer::error(403, u"E-posta doğrulanmadı"_s));
        if (registration)
            f.fillRegistration(u" yeni@ornek.com"_s, u"abcdefghijkl"_s, u"Yeni"_s);
        else
            f.fill(u" yeni@ornek.com"_s, u"abcdefghijkl"_s);
        await(f.screen->submitTask());
        // The address reaches verification trimmed of its leading space, and no notice is shown.
        QCOMPARE(f.verifications, QStringList{u"yeni@ornek.com"_s});
        QVERIFY(f.ui.notices.isEmpty());
        QCOMPARE(f.logins, 0);
    }

    // The first three rows show where the notice text comes from: the message given to
    // ScriptedAnswer::error, a top-level message field, or a fallback with the status (409) when
    // neither exists. A successful answer whose data holds no non-empty access token, or is not an
    // object, also fails.
    void failureNotices_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("server message") << ScriptedAnswer::error(401, u"E-posta veya şifre hatalı"_s)
                                        << u"E-posta veya şifre hatalı"_s;
        QTest::newRow("top-level message") << ScriptedAnswer::json(429, QJsonObject{{u"message"_s, u"Çok fazla deneme"_s}})
                                           << u"Çok fazla deneme"_s;
        QTest::newRow("no message") << ScriptedAnswer::json(409, QJsonObject{{u"error"_s, QJsonObject{}}})
                                    << u"Giriş başarısız (409)."_s;
        QTest::newRow("no access token") << ScriptedAnswer::data(signedIn(u""_s, u"r"_s, u"u"_s))
                                         << u"Sunucu token üretmedi"_s;
        QTest::newRow("data not an object") << ScriptedAnswer::data(QJsonArray{}) << u"Sunucu token üretmedi"_s;
        // The host in the notice is taken from the base URL the client talks to, here 127.0.0.1.
        QTest::newRow("connection dropped") << ScriptedAnswer::dropped()
                                            << u"Sunucuya ulaşılamadı (127.0.0.1). İnterneti kontrol edip tekrar dene."_s;
    }
    void failureNotices()
    {
        QFETCH(ScriptedAnswer, answer);
        Fixture f;
        // A dropped connection is retried once by the network layer: answer every attempt alike.
        f.server.setHandler([answer](const RecordedRequest &) { return answer; });
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        await(f.screen->submitTask());
        // value(0) gives an empty string when there is no notice, so a missing notice shows as a
        // readable mismatch.
        QTEST(f.ui.notices.value(0), "notice");
        QCOMPARE(f.ui.notices.size(), 1);
        QCOMPARE(f.logins, 0);
        QVERIFY(f.verifications.isEmpty());
        QVERIFY(!f.screen->busy());
        QCOMPARE(f.stored(u"access_token"_s), std::nullopt);
        // A failed request keeps the typed email so the user can retry without retyping.
        QCOMPARE(f.screen->email(), u"a@b.co"_s);
    }

    void unreachableServerNamesTheHost()
    {
        // Nothing listens on the closed port, so the connection is refused and the notice names
        // the host from the base URL.
        Fixture f(u"http://127.0.0.1:%1"_s.arg(closedPort()));
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        await(f.screen->submitTask());
        QCOMPARE(f.ui.notices,
                 QStringList{u"Sunucuya ulaşılamadı (127.0.0.1). İnterneti kontrol edip tekrar dene."_s});
    }

    // The client's own 200 ms limits run out long before the 1500 ms answer. That counts as a
    // time-out, which gets the generic retry notice rather than the unreachable one naming the
    // host.
    void ownTimeoutIsNotUnreachable()
    {
        Fixture f;
        f.api->setTimeoutsForTesting(std::chrono::milliseconds(200), std::chrono::milliseconds(200));
        f.server.expect("POST", u"/v1/auth/login"_s, ScriptedAnswer::data(signedIn(u"a"_s, u"r"_s, u"u"_s)).delayed(1500));
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        await(f.screen->submitTask());
        QCOMPARE(f.ui.notices, QStringList{u"Giriş başarısız, tekrar dene."_s});
        QCOMPARE(f.logins, 0);
    }

    void friendlyErrorOfEachKind_data()
    {
        using K = TransportException::Kind;
        // The kind travels as an int and is cast back below, since TransportException::Kind is not
        // registered for table columns.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("text");
        const QString unreachable = u"Sunucuya ulaşılamadı (api.ornek.com). İnterneti kontrol edip tekrar dene."_s;
        const QString base = u"https://api.ornek.com/"_s;
        QTest::newRow("lookup") << int(K::HostLookup) << base << unreachable;
        QTest::newRow("refused") << int(K::Refused) << base << unreachable;
        QTest::newRow("reset") << int(K::Reset) << base << unreachable;
        QTest::newRow("tls") << int(K::Tls) << base << unreachable;
        QTest::newRow("other") << int(K::Other) << base << unreachable;
        QTest::newRow("unparsable base") << int(K::Refused) << u"http://[::1"_s
                                         << u"Sunucuya ulaşılamadı (sunucu). İnterneti kontrol edip tekrar dene."_s;
        QTest::newRow("own time-out") << int(K::Timeout) << base << u"Giriş başarısız, tekrar dene."_s;
    }
    void friendlyErrorOfEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, base);
        AppConfig config = AppConfig::built();
        config.apiBaseUrl = base;
        const auto error = std::make_exception_ptr(TransportException(TransportException::Kind(kind)));
        QTEST(LoginScreen::friendlyError(error, config), "text");
        // An exception that is not a TransportException also falls back to the generic retry
        // notice.
        QCOMPARE(LoginScreen::friendlyError(std::make_exception_ptr(std::runtime_error("x")), config),
                 u"Giriş başarısız, tekrar dene."_s);
    }

    // With no client id, the screen shows a notice and neither sends a request nor opens a
    // connection. Its busy state and label stay as they were.
    void googleNotConfiguredSendsNothing()
    {
        Fixture f;
        f.screen->setAgeConfirmed(true);
        await(f.screen->signInWithGoogleTask());
        QCOMPARE(f.ui.notices, QStringList{u"Google girişi henüz yapılandırılmadı. E-posta ile devam et."_s});
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.server.connectionCount(), 0);
        QVERIFY(!f.screen->googleBusy());
        QCOMPARE(f.screen->googleLabel(), u"Google ile devam et"_s);
    }

    // Without the 18+ tick, the injected sign-in is never started; only the notice appears.
    void googleNeedsTheAgeTick()
    {
        Fixture f;
        bool started = false;
        // Replaces the platform sign-in with a coroutine that hands back an identity token.
        f.screen->setGoogleSignInForTesting([&started]() -> QCoro::Task<QString> {
            started = true;
            co_return u"id-token"_s;
        });
        await(f.screen->signInWithGoogleTask());
        QCOMPARE(f.ui.notices, QStringList{u"Google ile devam etmek için önce 18 yaş onayını işaretle."_s});
        QVERIFY(!started);
    }

    // A blank name must be sent as JSON null and any other name trimmed.
    void googleSignsIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("sentName");
        QTest::newRow("empty name is null") << u"  "_s << QJsonValue(QJsonValue::Null);
        QTest::newRow("name trimmed") << u" Deniz "_s << QJsonValue(u"Deniz"_s);
    }
    void googleSignsIn()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, sentName);
        Fixture f;
        f.server.expect("POST", u"/v1/auth/google"_s, ScriptedAnswer::data(signedIn(u"g-acc"_s, u"g-ref"_s, u"g1"_s)))
            .json = QJsonObject{{u"idToken"_s, u"id-token"_s},
                                {u"displayName"_s, sentName},
                                {u"consentVersion"_s, u"kvkk-v1"_s},
                                {u"ageConfirmed"_s, true}};
        f.screen->setGoogleSignInForTesting([]() -> QCoro::Task<QString> { co_return u"id-token"_s; });
        f.screen->setIsLogin(false); // the KVKK tick is not needed here
        f.screen->setDisplayName(name);
        f.screen->setAgeConfirmed(true);
        // signInWithGoogle does not wait for the result, so the busy state and label are checked
        // at once and the login is then polled for.
        f.screen->signInWithGoogle();
        QVERIFY(f.screen->googleBusy());
        QCOMPARE(f.screen->googleLabel(), u"Google açılıyor…"_s);
        QTRY_COMPARE(f.logins, 1);
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        QCOMPARE(f.stored(u"access_token"_s), u"g-acc"_s);
        QCOMPARE(Session::instance().userId(), u"g1"_s);
        QVERIFY(!f.screen->googleBusy());
    }

    // The failure codes are: 0 the user cancels, 1 no identity token, 2 the server answers 403, 3
    // any other exception. In this flow a 403 only shows the server's message and does not open
    // verification.
    void googleFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancelled") << 0 << u"Google girişi iptal edildi. Tekrar denemek için dokun."_s;
        QTest::newRow("no identity token") << 1 << u"Google kimliği alınamadı. Hesabını seçip tekrar dene."_s;
        QTest::newRow("403 is only a notice") << 2 << u"Hesap doğrulanmadı"_s;
        QTest::newRow("anything else") << 3 << u"Giriş başarısız, tekrar dene."_s;
    }
    void googleFailures()
    {
        QFETCH(int, failure);
        Fixture f;
        // Only row 2 gets as far as the server, so only it needs an expectation.
        if (failure == 2) f.server.expect("POST", u"/v1/auth/google"_s, ScriptedAnswer::error(403, u"Hesap doğrulanmadı"_s));
        // The throws happen inside the coroutine body, so the screen meets them when it awaits the
        // task.
        f.screen->setGoogleSignInForTesting([failure]() -> QCoro::Task<QString> {
            if (failure == 0) throw GoogleSignInCancelledException();
            if (failure == 1) throw GoogleIdTokenMissingException();
            if (failure == 3) throw std::runtime_error("browser");
            co_return u"id-token"_s;
        });
        f.screen->setAgeConfirmed(true);
        f.screen->setDisplayName(u"Ada"_s);
        await(f.screen->signInWithGoogleTask());
        QTEST(f.ui.notices.value(0), "notice");
        QCOMPARE(f.ui.notices.size(), 1);
        QVERIFY(f.verifications.isEmpty());
        QCOMPARE(f.logins, 0);
        QVERIFY(!f.screen->googleBusy());
        // A failed Google attempt keeps the typed display name.
        QCOMPARE(f.screen->displayName(), u"Ada"_s);
    }

    // The screen is destroyed while its request waits 200 ms for the 500 answer. The task must
    // still finish without showing a notice.
    void closedScreenDropsTheAnswer()
    {
        Fixture f;
        f.server.expect("POST", u"/v1/auth/login"_s, ScriptedAnswer::error(500, u"x"_s).delayed(200));
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        auto task = f.screen->submitTask();
        f.screen.reset();
        // The task is moved out and outlives the screen that started it.
        await(std::move(task));
        QVERIFY(f.ui.notices.isEmpty());
    }

    // Switching to registration changes the texts but keeps the email, password and age tick.
    void modeSwitchKeepsTypedValues()
    {
        Fixture f;
        f.fill(u"a@b.co"_s, u"abcdefghijkl"_s);
        f.screen->toggleMode();
        QVERIFY(!f.screen->isLogin());
        QCOMPARE(f.screen->heading(), u"Tolami’na katıl"_s);
        QCOMPARE(f.screen->primaryLabel(), u"Hesap oluştur"_s);
        QCOMPARE(f.screen->modeLinkLabel(), u"Zaten hesabın var mı? Giriş yap"_s);
        QCOMPARE(f.screen->email(), u"a@b.co"_s);
        QCOMPARE(f.screen->password(), u"abcdefghijkl"_s);
        QVERIFY(f.screen->ageConfirmed());
    }

    // openForgot pushes a screen; openSafety and openKvkk each open a sheet, recorded in call
    // order.
    void sheetsAndForgot()
    {
        Fixture f;
        f.screen->openForgot();
        QCOMPARE(f.ui.pushed.size(), 1);
        QCOMPARE(f.ui.pushed[0].className, u"ForgotScreen"_s);
        f.screen->openSafety();
        f.screen->openKvkk();
        QCOMPARE(f.ui.sheets.size(), 2);
        QCOMPARE(f.ui.sheets[0].className, u"SafetySheet"_s);
        // qobject_cast gives null if the second sheet is not a KvkkSheet, and QVERIFY stops the
        // test before it is used.
        auto *kvkk = qobject_cast<KvkkSheet *>(f.ui.sheets[1].screen.data());
        QVERIFY(kvkk);
        // A KVKK sheet opened from the screen starts at 0.7.
        QCOMPARE(kvkk->extent(), 0.7);
        // The notice text is built from the config's web domain and data-protection address, so it
        // follows them.
        QVERIFY(kvkk->text().startsWith(u"Veri sorumlusu: "_s + AppConfig::webDomain() + u". E-posta"_s));
        QVERIFY(kvkk->text().contains(u"için "_s + AppConfig::dataProtectionEmail() + u" adresine yazabilir"_s));
        QVERIFY(kvkk->text().endsWith(u"Tam metin: "_s + AppConfig::webDomain() + u"/gizlilik.html"_s));
    }

    // Extents are clamped to the range 0.4 to 0.9: 0.1 becomes 0.4, 1.0 becomes 0.9, and 0.55 is
    // kept.
    void kvkkSheetStaysWithinItsLimits_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("kept");
        QTest::newRow("below") << 0.1 << 0.4;
        QTest::newRow("inside") << 0.55 << 0.55;
        QTest::newRow("above") << 1.0 << 0.9;
    }
    void kvkkSheetStaysWithinItsLimits()
    {
        QFETCH(double, asked);
        KvkkSheet sheet(u"ornek.com"_s, u"kvkk@ornek.com"_s);
        sheet.setExtent(asked);
        QTEST(sheet.extent(), "kept");
    }

    // back runs the third constructor callback exactly once.
    void backCallsTheBackAction()
    {
        Fixture f;
        f.screen->back();
        QCOMPARE(f.backs, 1);
    }
};

TOLAMI_TEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
