/*
 * Tests the two-step forgot-password screen without a view: first sending a code to an address,
 * then resetting with that code and a new password. Fixture builds the screen against a scripted
 * server and pushes it through the recorder Ui in a detached coroutine. When that push completes,
 * the coroutine sets a shared flag that the tests read as the screen having closed. toSecondStep
 * scripts a successful send and clears the notices. Data-driven rows cover local validation
 * messages and the failure answers for both steps.
 */
#include "await.h"
#include "scripted_server.h"
#include "screens/auth/forgot_screen.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;
using test::await;

// Registering ScriptedAnswer as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {
struct Fixture {
    ScriptedServer server;
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    // The QPointer reads null once the screen object is destroyed, whoever destroys it.
    QPointer<ForgotScreen> screen;
    // Shared with the waiting push, which may resume after the fixture is gone.
    std::shared_ptr<bool> closedFlag = std::make_shared<bool>(false);
    bool closed() const { return *closedFlag; }

    Fixture()
    {
        api = std::make_unique<ApiClient>(server.baseUrl(), *storage, network);
        screen = new ForgotScreen(*api, ui);
        // The coroutine lambda is called at once and its task is discarded. The flag travels as a
        // shared_ptr copy in the coroutine frame, so setting it stays valid even if the push
        // resumes after the Fixture is gone.
        [](Ui &ui, ForgotScreen *screen, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            co_await ui.push(screen);
            *closed = true;
        }(ui, screen, closedFlag);
    }
    // Moves to the second step with the code sent to `email`.
    void toSecondStep(const QString &email = u" ali@ornek.com "_s)
    {
        // sendCode is awaited, so the screen is on its second step when this returns.
        server.expect("POST", u"/v1/auth/forgot-password"_s, ScriptedAnswer::data(QJsonObject{}));
        screen->setEmail(email);
        await(screen->sendCode());
        // Clearing the notices makes later checks see only their own.
        ui.notices.clear();
    }
};
} // namespace

class ForgotScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressWithoutAtSendsNothing()
    {
        Fixture f;
        // With no "@" in the address, validation fails before any request is made.
        f.screen->setEmail(u"ali.ornek.com"_s);
        f.screen->submit();
        QCOMPARE(f.screen->emailError(), u"Geçerli bir e-posta yaz."_s);
        QVERIFY(!f.screen->codeSent());
        // The short wait gives a stray request time to arrive before checking that none did.
        QTest::qWait(50);
        QVERIFY(f.server.requests().isEmpty());
    }

    void codeSentLocksTheAddressUntilAskedOtherwise()
    {
        Fixture f;
        // Setting .json makes the server expect this request body, which shows the padded address
        // being sent trimmed; server.clean() reports any mismatch.
        f.server.expect("POST", u"/v1/auth/forgot-password"_s, ScriptedAnswer::data(QJsonObject{})).json =
            QJsonObject{{u"email"_s, u"ali@ornek.com"_s}};
        f.screen->setEmail(u" ali@ornek.com "_s);
        f.screen->submit();
        // busy and the waiting label are set at submit, before the answer arrives.
        QVERIFY(f.screen->busy());
        QCOMPARE(f.screen->primaryLabel(), u"Lütfen bekle…"_s);
        QTRY_VERIFY(f.screen->codeSent());
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        QCOMPARE(f.ui.notices, QStringList{u"Kod gönderildi. E-postanı kontrol et."_s});
        QCOMPARE(f.screen->heading(), u"Yeni şifreni belirle"_s);
        QCOMPARE(f.screen->primaryLabel(), u"Şifreyi yenile"_s);

        // While the code counts as sent, setEmail is ignored and the stored address keeps its
        // original spaces.
        f.screen->setEmail(u"baska@ornek.com"_s);
        QCOMPARE(f.screen->email(), u" ali@ornek.com "_s);

        // setCode keeps digits only, so "12x3" becomes "123".
        f.screen->setCode(u"12x3"_s);
        f.screen->setNewPassword(u"yeni şifre 123"_s);
        // useDifferentEmail returns to the first step but keeps the code and the new password
        // already typed.
        f.screen->useDifferentEmail();
        QVERIFY(!f.screen->codeSent());
        QCOMPARE(f.screen->heading(), u"E-postana kod gönderelim"_s);
        f.screen->setEmail(u"baska@ornek.com"_s);
        QCOMPARE(f.screen->email(), u"baska@ornek.com"_s);
        QCOMPARE(f.screen->code(), u"123"_s);
        QCOMPARE(f.screen->newPassword(), u"yeni şifre 123"_s);
    }

    void sendFailures_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("message") << ScriptedAnswer::error(429, u"Çok fazla istek"_s) << u"Çok fazla istek"_s;
        QTest::newRow("no message") << ScriptedAnswer::json(500, QJsonObject{}) << u"Gönderilemedi"_s;
        QTest::newRow("no answer") << ScriptedAnswer::dropped() << u"Gönderilemedi"_s;
    }
    void sendFailures()
    {
        QFETCH(ScriptedAnswer, answer);
        Fixture f;
        // A dropped connection is retried once by the network layer: answer every attempt alike.
        f.server.setHandler([answer](const RecordedRequest &) { return answer; });
        f.screen->setEmail(u"ali@ornek.com"_s);
        await(f.screen->sendCode());
        // value(0) returns an empty string when there is no notice, so a missing notice fails the
        // comparison instead of indexing out of range.
        QTEST(f.ui.notices.value(0), "notice");
        QVERIFY(!f.screen->codeSent());
        QVERIFY(!f.screen->busy());
    }

    void resetRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("codeError");
        QTest::addColumn<QString>("passwordError");
        // The first row breaks only the six-digit code rule and the second only the 12-character
        // password rule; each gives just its own error.
        QTest::newRow("five digits") << u"12345"_s << u"abcdefghijkl"_s << u"6 haneli kodu gir."_s << QString();
        QTest::newRow("11 characters") << u"123456"_s << u"abcdefghijk"_s << QString()
                                       << u"Şifre en az 12 karakter olmalı."_s;
    }
    void resetRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        Fixture f;
        f.toSecondStep();
        f.screen->setCode(code);
        f.screen->setNewPassword(password);
        await(f.screen->reset());
        QTEST(f.screen->codeError(), "codeError");
        QTEST(f.screen->newPasswordError(), "passwordError");
        // Only the send request from toSecondStep was made, so invalid input sent nothing to the
        // reset endpoint.
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(!f.closed());
    }

    void resetClosesWithItsNotice()
    {
        Fixture f;
        f.toSecondStep();
        // Twelve spaces meet the 12-character minimum and are sent as they are, while the address
        // is sent trimmed.
        const QString spaces(12, u' ');
        f.server.expect("POST", u"/v1/auth/reset-password"_s, ScriptedAnswer::data(QJsonObject{})).json =
            QJsonObject{{u"email"_s, u"ali@ornek.com"_s}, {u"code"_s, u"654321"_s}, {u"newPassword"_s, spaces}};
        f.screen->setCode(u"654321"_s);
        f.screen->setNewPassword(spaces);
        f.screen->submit();
        // A successful reset completes the push, which sets the closed flag.
        QTRY_VERIFY(f.closed());
        QVERIFY2(f.server.clean(), qPrintable(f.server.problems().join(u'\n')));
        QCOMPARE(f.ui.notices, QStringList{u"Şifren yenilendi. Giriş yapabilirsin."_s});
    }

    void resetFailures_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("rejected code") << ScriptedAnswer::error(400, u"Kod geçersiz veya süresi dolmuş"_s)
                                       << u"Kod geçersiz veya süresi dolmuş"_s;
        QTest::newRow("no message") << ScriptedAnswer::json(400, QJsonObject{}) << u"Sıfırlanamadı"_s;
        QTest::newRow("no answer") << ScriptedAnswer::dropped() << u"Sıfırlanamadı"_s;
    }
    void resetFailures()
    {
        QFETCH(ScriptedAnswer, answer);
        Fixture f;
        f.toSecondStep();
        f.server.setHandler([answer](const RecordedRequest &) { return answer; });
        f.screen->setCode(u"654321"_s);
        f.screen->setNewPassword(u"abcdefghijkl"_s);
        await(f.screen->reset());
        QTEST(f.ui.notices.value(0), "notice");
        // Exactly one notice is posted, and the screen stays on its second step, open and not
        // busy.
        QCOMPARE(f.ui.notices.size(), 1);
        QVERIFY(f.screen->codeSent());
        QVERIFY(!f.screen->busy());
        QVERIFY(!f.closed());
    }
};

TOLAMI_TEST_MAIN(ForgotScreenTest)
#include "forgot_screen_test.moc"
