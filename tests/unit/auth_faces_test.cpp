/*
 * Checks the signed-out part of the app without a window. It covers the onboarding screen's page
 * sequence and its orientation-dependent spacing, then an AppEntry wired to a scripted server,
 * in-memory storage and a UI recorder. In that flow the onboarding, login and verification faces
 * replace one another as each screen calls back into the entry flow. Every case starts from an
 * empty Session.
 */
#include "app.h"
#include "await.h"
#include "scripted_server.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/onboarding_screen.h"
#include "screens/auth/verify_screen.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;
using test::await;
using Face = AppEntry::Face;

class AuthFacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so clearing the Session singleton keeps one
    // case's session out of the next.
    void init() { Session::instance().clear(); }

    void onboardingPages()
    {
        int done = 0;
        // The callback counts finishes, so the test can check that it fires once and only when the
        // last page is passed.
        OnboardingScreen screen([&done] { ++done; });
        const QStringList titles{u"Bağ kurmanın daha iyi yolu"_s, u"Güven seninle başlar"_s,
                                 u"Kendi ritmini keşfet"_s};
        // next() advances pages 0 and 1, and on page 2 it calls the finish callback instead of
        // advancing, which is why the page is still 2 after the loop.
        for (int page = 0; page < 3; ++page) {
            QCOMPARE(screen.page(), page);
            QCOMPARE(screen.title(), titles[page]);
            QCOMPARE(screen.buttonLabel(), page == 2 ? u"Başlayalım"_s : u"Devam et"_s);
            QCOMPARE(done, 0);
            screen.next();
        }
        QCOMPARE(done, 1);
        QCOMPARE(screen.page(), 2);
        QCOMPARE(screen.text(), u"Yeni insanları, toplulukları ve şehir hikâyelerini tek bir yerde keşfet."_s);
    }

    void spacingFollowsOrientation_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("above");
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("below");
        QTest::newRow("landscape") << 1100.0 << 760.0 << 104 << 18 << 18 << 18;
        QTest::newRow("portrait") << 420.0 << 800.0 << 152 << 48 << 36 << 48;
        // A 700x700 size gets the portrait values, so equal width and height is not treated as
        // landscape.
        QTest::newRow("square is not landscape") << 700.0 << 700.0 << 152 << 48 << 36 << 48;
    }
    void spacingFollowsOrientation()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        const QVariantMap s = OnboardingScreen::spacingFor(width, height);
        QTEST(s.value(u"tile"_s).toInt(), "tile");
        QTEST(s.value(u"above"_s).toInt(), "above");
        QTEST(s.value(u"between"_s).toInt(), "between");
        QTEST(s.value(u"below"_s).toInt(), "below");
    }

    // The faces hand their screens the entry flow's callbacks; each face starts afresh.
    void facesMoveThroughTheSignedOutFlow()
    {
        ScriptedServer server;
        // The only scripted answer is a 403 on login, and the flow is expected to move on to
        // verification without posting a notice.
        server.expect("POST", u"/v1/auth/login"_s, ScriptedAnswer::error(403, u"Doğrulanmadı"_s));
        const auto storage = SecureStorage::inMemory();
        QNetworkAccessManager network;
        ApiClient api(server.baseUrl(), *storage, network);
        UiRecorder ui;
        AppEntry entry(AppConfig::built(), api, *storage, ui);
        // With nothing stored and an empty session, restoring lands on the onboarding face.
        await(entry.restore());

        QCOMPARE(entry.face(), Face::Onboarding);
        auto *onboarding = qobject_cast<OnboardingScreen *>(entry.faceScreen());
        QVERIFY(onboarding);
        onboarding->next();
        // skip() from page 1 finishes onboarding at once. The done flag reaches storage
        // asynchronously, so the check polls with QTRY_COMPARE.
        onboarding->skip();
        QCOMPARE(entry.face(), Face::Login);
        QTRY_COMPARE(await(storage->read(u"onboarding_done"_s)), u"true"_s);

        auto *login = qobject_cast<LoginScreen *>(entry.faceScreen());
        QVERIFY(login);
        // Going back yields a fresh onboarding screen at page 0, not the one that was skipped.
        login->back();
        QCOMPARE(entry.face(), Face::Onboarding);
        onboarding = qobject_cast<OnboardingScreen *>(entry.faceScreen());
        QVERIFY(onboarding);
        QCOMPARE(onboarding->page(), 0);
        // Three next() calls run pages 0 to 1 to 2 and then finish, which leads back to login.
        for (int i = 0; i < 3; ++i) onboarding->next();
        QCOMPARE(entry.face(), Face::Login);

        login = qobject_cast<LoginScreen *>(entry.faceScreen());
        QVERIFY(login);
        // The new login screen starts with an empty email, so nothing typed earlier carries over.
        QVERIFY(login->email().isEmpty());
        // The padded address must reach the verification screen trimmed.
        login->setEmail(u" yeni@ornek.com "_s);
        login->setPassword(u"abcdefghijkl"_s);
        login->setAgeConfirmed(true);
        login->submit();
        QTRY_COMPARE(entry.face(), Face::Verification);
        auto *verify = qobject_cast<VerifyScreen *>(entry.faceScreen());
        QVERIFY(verify);
        QCOMPARE(verify->email(), u"yeni@ornek.com"_s);
        QVERIFY(ui.notices.isEmpty());

        // Backing out of verification returns to a login screen.
        verify->back();
        QCOMPARE(entry.face(), Face::Login);
        QVERIFY(qobject_cast<LoginScreen *>(entry.faceScreen()));
    }
};

TOLAMI_TEST_MAIN(AuthFacesTest)
#include "auth_faces_test.moc"
