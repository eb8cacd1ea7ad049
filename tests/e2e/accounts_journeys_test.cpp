/*
 * Drives the program's real window through account journeys against a freshly started reference
 * server: a first start with sign-up and email verification, sign-in of an unverified account
 * after a wrong password, and a password reset with the mailed code. init starts a new server
 * before each test and cleanup stops it, so every test begins with an empty database. Each test
 * also builds its own ProgramWindow over an in-memory store. Codes the server mails are read back
 * from its development mailbox and typed into the window the way a user would type them. Waits
 * that involve the server use the long `slow` timeout.
 */
#include "program_window.h"
#include "reference_server.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "await.h"
#include "test_main.h"

using namespace Qt::StringLiterals;
using Face = AppEntry::Face;

// Sign-up, verification, sign-in and password reset of the real window against the reference server.
class AccountsJourneysTest : public QObject {
    Q_OBJECT

    static constexpr int slow = 20000; // password hashing on the server is slow on purpose

    // Replaced before each test function and reset after it, so no account or mailed code carries
    // over from one test to the next.
    std::unique_ptr<ReferenceServer> server;

    // From a fresh store to the login face through "Zaten hesabım var".
    static void toLogin(ProgramWindow &w)
    {
        // The long timeout covers the window's start-up before its first face is chosen.
        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::Onboarding, slow);
        QVERIFY(w.click(u"haveAccountButton"_s));
        QTRY_COMPARE(w.entry().face(), Face::Login);
        // The login face is only usable once its email field is shown.
        QVERIFY(w.waitFor(u"emailField"_s));
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own server process and its own temporary database.
        server = std::make_unique<ReferenceServer>();
        // On failure the server's own output is printed, which shows why it never named a port.
        QVERIFY2(server->ok(), qPrintable(server->output()));
    }
    void cleanup() { server.reset(); }

    void firstStartRegistersAndVerifies()
    {
        ProgramWindow w(server->baseUrl());
        QVERIFY(w.ok());
        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::Onboarding, slow);
        QVERIFY(w.click(u"nextButton"_s));
        // nextButton moves the onboarding screen from page 0 to page 1, which is read through its
        // page property.
        QTRY_COMPARE(w.entry().faceScreen()->property("page").toInt(), 1);
        toLogin(w);
        // Leaving onboarding stores the string "true" under onboarding_done.
        QCOMPARE(test::await(w.storage().read(u"onboarding_done"_s)), u"true"_s);

        // modeButton switches the login face to registration, which adds the display name field.
        QVERIFY(w.click(u"modeButton"_s));
        QVERIFY(w.waitFor(u"displayNameField"_s));
        // The spaces around the address are trimmed: the verification face later shows the bare
        // address.
        QVERIFY(w.type(u"emailField"_s, u"  ayse@example.com "_s));
        QVERIFY(w.type(u"passwordField"_s, u"uzun-bir-sifre-1"_s));
        QVERIFY(w.type(u"displayNameField"_s, u"Ayse"_s));
        QVERIFY(w.click(u"ageCheck"_s));
        QVERIFY(w.click(u"kvkkCheck"_s));
        QVERIFY(w.click(u"submitButton"_s));

        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::Verification, slow);
        QCOMPARE(w.entry().verifyEmail(), u"ayse@example.com"_s);
        // The six-digit code is read from the server's development mailbox, not from the window.
        const QString code = server->mailedCode(u"ayse@example.com"_s, u"verify"_s);
        QCOMPARE(code.size(), 6);
        QVERIFY(w.type(u"codeField"_s, u"x"_s + code + u"9"_s)); // a letter and a seventh digit are refused
        QCOMPARE(w.find(u"codeField"_s)->property("text").toString(), code);
        // Enter in the code field submits the code.
        w.press(Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::MainShell, slow);
        // A successful verification also signs in: the session has a user, and both tokens are in
        // the store, with the stored access token equal to the client's.
        QVERIFY(Session::instance().userId().has_value());
        QVERIFY(w.api().accessToken().has_value());
        QCOMPARE(test::await(w.storage().read(u"access_token"_s)), w.api().accessToken());
        QVERIFY(test::await(w.storage().read(u"refresh_token"_s)).has_value());
    }

    void unverifiedSignInAndWrongPassword()
    {
        // Registered straight through the server, so the address stays unverified.
        QVERIFY(server->registerAccount(u"mert@example.com"_s, u"dogru-sifre-123"_s, u"Mert"_s));
        ProgramWindow w(server->baseUrl());
        QVERIFY(w.ok());
        toLogin(w);

        QVERIFY(w.type(u"emailField"_s, u"mert@example.com"_s));
        QVERIFY(w.type(u"passwordField"_s, u"yanlis-sifre-123"_s));
        QVERIFY(w.click(u"ageCheck"_s));
        // type empties the field before it types, so typing again leaves a single copy of the
        // wrong password.
        QVERIFY(w.type(u"passwordField"_s, u"yanlis-sifre-123"_s));
        w.press(Qt::Key_Return); // Enter in the password field signs in
        // A wrong password shows this notice and keeps the login face.
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().currentNotice(), u"E-posta veya şifre hatalı."_s, slow);
        QCOMPARE(w.entry().face(), Face::Login);
        // The submit button has to show its sign-in label again before the next attempt is typed.
        QTRY_VERIFY(w.find(u"submitButton"_s)->property("label").toString() == u"Giriş yap"_s);

        QVERIFY(w.type(u"passwordField"_s, u"dogru-sifre-123"_s));
        w.press(Qt::Key_Return);
        // The right password on an unverified address leads to the verification face, not the main
        // shell.
        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::Verification, slow);
        QCOMPARE(w.entry().verifyEmail(), u"mert@example.com"_s);
        QCOMPARE(w.ui().currentNotice(), u"E-posta veya şifre hatalı."_s); // no notice of its own

        QVERIFY(w.type(u"codeField"_s, server->mailedCode(u"mert@example.com"_s, u"verify"_s)));
        // This time the code is submitted with the button rather than with Enter.
        QVERIFY(w.click(u"verifyButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::MainShell, slow);
    }

    void passwordResetWithTheMailedCode()
    {
        // Registered and verified through the server, so the account can sign in with the old
        // password.
        QVERIFY(server->verifiedAccount(u"zeynep@example.com"_s, u"eski-sifre-1234"_s, u"Zeynep"_s));
        ProgramWindow w(server->baseUrl());
        QVERIFY(w.ok());
        toLogin(w);

        QVERIFY(w.click(u"forgotButton"_s));
        // The forgot screen opens as one page over the login face and raises the UI depth to 1.
        QTRY_COMPARE(w.ui().depth(), 1);
        QVERIFY(w.type(u"forgotEmailField"_s, u"zeynep@example.com"_s));
        QVERIFY(w.click(u"forgotSubmitButton"_s));
        // The code field appears only after the server accepts the request; if it never appears,
        // the failure message shows the notice.
        QVERIFY2(w.waitFor(u"forgotCodeField"_s, slow), qPrintable(w.ui().currentNotice()));
        QCOMPARE(w.ui().currentNotice(), u"Kod gönderildi. E-postanı kontrol et."_s);
        // Once the code is sent, the address can no longer be edited.
        QVERIFY(w.find(u"forgotEmailField"_s)->property("readOnly").toBool());

        // Reset codes are told apart from verification codes by their purpose.
        const QString code = server->mailedCode(u"zeynep@example.com"_s, u"reset"_s);
        QCOMPARE(code.size(), 6);
        QVERIFY(w.type(u"forgotCodeField"_s, code));
        QVERIFY(w.type(u"newPasswordField"_s, u"yeni-sifre-2025"_s));
        w.press(Qt::Key_Return);
        // Enter in the new password field submits; success closes the page, returning the depth to
        // 0 and leaving the login face.
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().depth(), 0, slow);
        QCOMPARE(w.ui().currentNotice(), u"Şifren yenilendi. Giriş yapabilirsin."_s);
        QCOMPARE(w.entry().face(), Face::Login);

        QVERIFY(w.type(u"emailField"_s, u"zeynep@example.com"_s));
        QVERIFY(w.click(u"ageCheck"_s));
        // Signing in with the new password shows the reset took effect.
        QVERIFY(w.type(u"passwordField"_s, u"yeni-sifre-2025"_s));
        w.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.entry().face(), Face::MainShell, slow);
    }
};

TOLAMI_TEST_MAIN(AccountsJourneysTest)
#include "accounts_journeys_test.moc"
