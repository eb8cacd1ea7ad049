/*
 * Drives a VerifyScreen against a ScriptedServer scripted for each test, covering code entry,
 * verification, resending and going back. Each test builds a fresh Fixture. The Fixture wires an
 * in-memory SecureStorage, an ApiClient aimed at the server's base URL and a UiRecorder into a new
 * screen, and counts its login and back callbacks. Tests call setCode, verify, resend, tick or
 * back, then check the screen's properties, the recorded notices, the requests the server saw and
 * the stored tokens. Session is a process-wide singleton, so init clears it before every test.
 */
#include "await.h"
#include "scripted_server.h"
#include "screens/auth/verify_screen.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using test::await;

// Lets ScriptedAnswer travel through QTest data columns, which the failures rows need.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {
// Members are built in declaration order and destroyed in reverse, so the screen, declared last,
// goes first and never outlives the api, storage, recorder or server it was handed.
struct Fixture {
    ScriptedServer server;
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    int logins = 0;
    int backs = 0;
    std::unique_ptr<VerifyScreen> screen;

    Fixture()
    {
        // Built in the body so storage and network, which ApiClient takes by reference, already
        // exist.
        api = std::make_unique<ApiClient>(server.baseUrl(), *storage, network);
        // Both callbacks capture this, so they bump this Fixture's own counters; tests read them
        // to see whether sign-in or back happened.
        screen = std::make_unique<VerifyScreen>(u"ece@ornek.com"_s, *api, *storage, ui, [this] { ++logins; },
                                                [this] { ++backs; });
    }
    // Storage reads are asynchronous; await spins until the value arrives, and an empty optional
    // means the key was never written.
    std::optional<QString> stored(const QString &key) { return await(storage->read(key)); }
};
} // namespace

class VerifyScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Session::instance().clear(); }

    // Filtering keeps ASCII digits only and caps the code at six, so "1234567" keeps "123456" and
    // Arabic-Indic digits are all dropped, leaving an empty code.
    void codeKeepsDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters dropped") << u"12ab34"_s << u"1234"_s;
        QTest::newRow("seventh digit refused") << u"1234567"_s << u"123456"_s;
        QTest::newRow("spaces and signs") << u" 1-2 3+"_s << u"123"_s;
        QTest::newRow("non-ASCII digits") << u"١٢٣"_s << QString();
    }
    void codeKeepsDigitsOnly()
    {
        QFETCH(QString, typed);
        Fixture f;
        f.screen->setCode(typed);
        QTEST(f.screen->code(), "kept");
    }

    void sentLineNamesTheAddress()
    {
        Fixture f;
        QCOMPARE(f.screen->sentLine(), u"ece@ornek.com adresine 6 haneli kod gönderdik. 10 dakika geçerli."_s);
    }

    void correctCodeSignsIn()
    {
        Fixture f;
        // The .json assignment is the body the request must carry; a mismatch shows up in clean()
        // and problems() below.
        f.server
            .expect("POST", u"/v1/auth/verify-email"_s,
                    ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"acc"_s},
                                                     {u"refreshToken"_s, u"ref"_s},
                                                     {u"user"_s, QJsonObject{{u"id"_s, u"u7"_s}}}}))
            .json = QJsonObject{{u"email"_s, u"ece@ornek.com"_s}, {u"code"_s, u"123456"_s}};
        f.screen->setCode(u"123456"_s);
        f.screen->verify();
        // Checked right after verify() returns, before any event loop run, so the request is still
        // in flight; QTRY_COMPARE then spins until the login callback fires.
        QVERIFY(f.screen->busy());
        QCOMPARE(f.screen->verifyLabel(), u"Doğrulanıyor…"_s);
        QTRY_COMPARE(f.logins, 1);
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        // A successful reply puts the tokens in storage and in the ApiClient, and the user id in
        // Session.
        QCOMPARE(f.stored(u"access_token"_s), u"acc"_s);
        QCOMPARE(f.stored(u"refresh_token"_s), u"ref"_s);
        QCOMPARE(f.api->accessToken(), u"acc"_s);
        QCOMPARE(Session::instance().userId(), u"u7"_s);
        QVERIFY(f.ui.notices.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("notice");
        // The default answer is never served: a five-digit code is refused before any request, as
        // the last check in failures confirms.
        QTest::newRow("five digits") << u"12345"_s << ScriptedAnswer() << u"6 haneli kodu gir."_s;
        QTest::newRow("rejected with a message") << u"123456"_s << ScriptedAnswer::error(400, u"Kod hatalı"_s)
                                                 << u"Kod hatalı"_s;
        // A 400 with an empty body falls back to the screen's own notice instead of a server
        // message.
        QTest::newRow("rejected without a message")
            << u"123456"_s << ScriptedAnswer::json(400, QJsonObject{}) << u"Kod doğrulanamadı."_s;
        // A success reply that lacks accessToken still counts as a failure.
        QTest::newRow("no access token") << u"123456"_s << ScriptedAnswer::data(QJsonObject{})
                                         << u"Sunucu token üretmedi"_s;
        QTest::newRow("no answer") << u"123456"_s << ScriptedAnswer::dropped()
                                   << u"Sunucuya ulaşılamadı. İnterneti kontrol et."_s;
    }
    void failures()
    {
        QFETCH(QString, code);
        QFETCH(ScriptedAnswer, answer);
        Fixture f;
        // A dropped connection is retried once by the network layer: answer every attempt alike.
        if (code.size() == 6) f.server.setHandler([answer](const RecordedRequest &) { return answer; });
        f.screen->setCode(code);
        // verifyTask exposes the same work as verify() as something awaitable, so the checks below
        // see the settled state.
        await(f.screen->verifyTask());
        QTEST(f.ui.notices.value(0), "notice");
        // Exactly one notice per failure; the typed code is kept and busy is cleared, so the user
        // can correct and retry.
        QCOMPARE(f.ui.notices.size(), 1);
        QCOMPARE(f.logins, 0);
        QVERIFY(!f.screen->busy());
        QCOMPARE(f.screen->code(), code);
        // A request is expected exactly when the code has six digits.
        QCOMPARE(f.server.requests().isEmpty(), code.size() != 6);
    }

    void secondVerificationWhileOneRuns()
    {
        Fixture f;
        // The 200 ms delay keeps the first request running while the second verify() call arrives.
        f.server.expect("POST", u"/v1/auth/verify-email"_s, ScriptedAnswer::error(400, u"Kod hatalı"_s).delayed(200));
        f.screen->setCode(u"123456"_s);
        f.screen->verify();
        f.screen->verify(); // Enter in the field while the first runs
        QTRY_VERIFY(!f.screen->busy());
        QCOMPARE(f.server.requests().size(), 1);
    }

    // The countdown is driven by hand: sixty ticks from a successful request.
    void resendCountdown()
    {
        Fixture f;
        // The resend body must carry only the email.
        f.server.expect("POST", u"/v1/auth/resend-code"_s, ScriptedAnswer::data(QJsonObject{})).json =
            QJsonObject{{u"email"_s, u"ece@ornek.com"_s}};
        QVERIFY(f.screen->resendEnabled());
        QCOMPARE(f.screen->resendLabel(), u"Kodu tekrar gönder"_s);
        f.screen->resend();
        QVERIFY(f.screen->resending());
        QVERIFY(!f.screen->resendEnabled());
        QTRY_VERIFY(!f.screen->resending());
        QCOMPARE(f.ui.notices, QStringList{u"Yeni kod gönderildi. E-postanı kontrol et."_s});

        // The timer's setup is checked (a repeating 1000 ms interval), but it is never waited on.
        const QTimer &timer = f.screen->countdownTimer();
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 1000);
        QVERIFY(!timer.isSingleShot());
        QCOMPARE(f.screen->countdown(), 60);
        QCOMPARE(f.screen->resendLabel(), u"Tekrar gönder (60 sn)"_s);
        QVERIFY(!f.screen->resendEnabled());

        // Asking again during the countdown sends nothing.
        await(f.screen->resendTask());
        QCOMPARE(f.server.requests().size(), 1);

        // Spies are attached only now, so they count tick-driven signals alone: one resendChanged
        // per tick, and no busyChanged.
        QSignalSpy redraws(f.screen.get(), &VerifyScreen::resendChanged);
        QSignalSpy others(f.screen.get(), &VerifyScreen::busyChanged);
        // Fifty-nine ticks take the countdown from 60 to 1; the sixtieth reaches 0, restores the
        // label, re-enables resend and stops the timer.
        for (int i = 0; i < 59; ++i) f.screen->tick();
        QCOMPARE(f.screen->countdown(), 1);
        QCOMPARE(f.screen->resendLabel(), u"Tekrar gönder (1 sn)"_s);
        QVERIFY(!f.screen->resendEnabled());
        f.screen->tick();
        QCOMPARE(f.screen->countdown(), 0);
        QCOMPARE(f.screen->resendLabel(), u"Kodu tekrar gönder"_s);
        QVERIFY(f.screen->resendEnabled());
        QVERIFY(!timer.isActive());
        QCOMPARE(redraws.size(), 60);
        QCOMPARE(others.size(), 0);
        // A tick at zero leaves the countdown at zero.
        f.screen->tick();
        QCOMPARE(f.screen->countdown(), 0);
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
    }

    void failedResendLeavesTheButtonEnabled()
    {
        Fixture f;
        // The server's 429 text is not shown: the check below expects the screen's fixed notice,
        // and no countdown starts.
        f.server.expect("POST", u"/v1/auth/resend-code"_s, ScriptedAnswer::error(429, u"Çok sık"_s));
        await(f.screen->resendTask());
        QCOMPARE(f.ui.notices, QStringList{u"Kod gönderilemedi, tekrar dene."_s});
        QCOMPARE(f.screen->countdown(), 0);
        QVERIFY(!f.screen->countdownTimer().isActive());
        QVERIFY(f.screen->resendEnabled());
    }

    void backStopsTheCountdown()
    {
        Fixture f;
        f.server.expect("POST", u"/v1/auth/resend-code"_s, ScriptedAnswer::data(QJsonObject{}));
        await(f.screen->resendTask());
        QVERIFY(f.screen->countdownTimer().isActive());
        // back() runs the back callback and also stops a running countdown timer.
        f.screen->back();
        QCOMPARE(f.backs, 1);
        QVERIFY(!f.screen->countdownTimer().isActive());
    }
};

TOLAMI_TEST_MAIN(VerifyScreenTest)
#include "verify_screen_test.moc"
