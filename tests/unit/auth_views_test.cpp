/*
 * Loads the auth QML views into a real window through ViewHarness, each bound to a C++ screen
 * object passed as the "screen" property. The tests drive them with synthetic key and mouse
 * events. Helpers find items by objectName through the visual item tree and type text into the
 * window one key at a time. Backing bundles a scripted server, in-memory storage, a network
 * manager and an ApiClient, so screens that call the API reach the scripted server. The cases
 * check input filtering, Enter and Tab focus moves, the password eye toggle, the forgot-password
 * address lock and the onboarding cross-fade.
 */
#include "await.h"
#include "scripted_server.h"
#include "screens/auth/forgot_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/onboarding_screen.h"
#include "screens/auth/verify_screen.h"
#include "screenshot.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {
// For example "VerifyScreenView" becomes qrc:/qt/qml/Tolami/app/screens/auth/VerifyScreenView.qml.
QUrl authView(const QString &name) { return QUrl(u"qrc:/qt/qml/Tolami/app/screens/auth/"_s + name + u".qml"_s); }

// Searched by visual children: items a Repeater creates have no QObject parent.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    // The search is depth-first, so when two items share a name, the first one found in the visual
    // tree wins.
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

QQuickItem *named(const ViewHarness &view, const QString &name)
{
    // If the root object is not a QQuickItem, the cast yields null and the lookup returns null.
    return findItem(qobject_cast<QQuickItem *>(view.item()), name);
}

// QTest types into widgets only; windows get one key at a time.
void keyClicks(QWindow *window, const QString &text)
{
    // Each character is sent as its Latin-1 value; every string typed in these tests is ASCII.
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

void typeInto(const ViewHarness &view, QQuickItem *field, const QString &text)
{
    // Key clicks go to the window, which delivers them to the active focus item, so the field must
    // hold focus first.
    field->forceActiveFocus(Qt::TabFocusReason);
    keyClicks(view.window(), text);
}

struct Backing {
    ScriptedServer server;
    // Members are built in declaration order, so the storage, network and server exist before the
    // constructor builds api from them. Destruction runs in reverse, so api goes first.
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    Backing() { api = std::make_unique<ApiClient>(server.baseUrl(), *storage, network); }
};
} // namespace

// The views under a real window: what the keyboard does to the fields and buttons.
class AuthViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeFieldTakesSixDigitsOnly()
    {
        Backing b;
        VerifyScreen screen(u"a@b.co"_s, *b.api, *b.storage, b.ui, [] {}, [] {});
        ViewHarness view(authView(u"VerifyScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        QQuickItem *field = named(view, u"codeField"_s);
        QVERIFY(field);
        // Letters, the hyphen and spaces are dropped and digits past the sixth are ignored, so
        // "1a2b3-4 56789" becomes 123456 on both the screen and the field.
        typeInto(view, field, u"1a2b3-4 56789"_s);
        QCOMPARE(screen.code(), u"123456"_s);
        QCOMPARE(field->property("text").toString(), u"123456"_s);
    }

    void enterInTheCodeFieldVerifies()
    {
        Backing b;
        // The 400 error's message arriving as a notice proves that Return actually sent the verify
        // request.
        b.server.expect("POST", u"/v1/auth/verify-email"_s, ScriptedAnswer::error(400, u"Kod hatalı"_s));
        VerifyScreen screen(u"a@b.co"_s, *b.api, *b.storage, b.ui, [] {}, [] {});
        ViewHarness view(authView(u"VerifyScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        typeInto(view, named(view, u"codeField"_s), u"123456"_s);
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_COMPARE(b.ui.notices, QStringList{u"Kod hatalı"_s});
    }

    // Sign-in: Enter in the password field submits. Registration: it moves on to the next field.
    void enterInThePasswordField()
    {
        Backing b;
        b.server.expect("POST", u"/v1/auth/login"_s, ScriptedAnswer::error(401, u"E-posta veya şifre hatalı."_s));
        LoginScreen screen([] {}, [](const QString &) {}, [] {}, AppConfig::built(), *b.api, *b.storage, b.ui);
        ViewHarness view(authView(u"LoginScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        QQuickItem *email = named(view, u"emailField"_s);
        QVERIFY(email);
        // Focus may be set after the view finishes loading, so this waits for the email field to
        // take it.
        QTRY_VERIFY(email->hasActiveFocus());
        keyClicks(view.window(), u"a@b.co"_s);
        QTest::keyClick(view.window(), Qt::Key_Return); // on to the password
        QQuickItem *password = named(view, u"passwordField"_s);
        QVERIFY(password->hasActiveFocus());
        keyClicks(view.window(), u"abcdefghijkl"_s);
        // Age confirmation is set on the screen directly, not through the view.
        screen.setAgeConfirmed(true);
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_COMPARE(b.ui.notices, QStringList{u"E-posta veya şifre hatalı."_s});
        // After the failed sign-in, the typed email stays in place.
        QCOMPARE(screen.email(), u"a@b.co"_s);

        // toggleMode switches to registration. There, Return in the password field moves to the
        // display name, and Tab then moves to the invite code.
        screen.toggleMode();
        password->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_Return);
        QVERIFY(named(view, u"displayNameField"_s)->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_Tab);
        QVERIFY(named(view, u"inviteCodeField"_s)->hasActiveFocus());
        // Only the sign-in request reached the server, so Return in registration mode sent
        // nothing.
        QCOMPARE(b.server.requests().size(), 1);
    }

    void eyeButtonShowsThePassword()
    {
        Backing b;
        LoginScreen screen([] {}, [](const QString &) {}, [] {}, AppConfig::built(), *b.api, *b.storage, b.ui);
        ViewHarness view(authView(u"LoginScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        QQuickItem *password = named(view, u"passwordField"_s);
        QQuickItem *eye = findItem(password, u"eyeButton"_s);
        QVERIFY(eye);
        QCOMPARE(screen.obscureTooltip(), u"Şifreyi göster"_s);
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        // Mouse events take scene coordinates, so the eye's centre is mapped into the window's
        // space before clicking.
        const QPointF middle = eye->mapToScene(QPointF(eye->width() / 2, eye->height() / 2));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, middle.toPoint());
        QVERIFY(!screen.obscure());
        // 0 is TextInput.Normal, so the password is now shown in plain text.
        QCOMPARE(password->property("echoMode").toInt(), 0);
        QCOMPARE(screen.obscureTooltip(), u"Şifreyi gizle"_s);
    }

    void forgotSecondStepLocksTheAddress()
    {
        Backing b;
        // An empty data answer is enough for the send to count as successful.
        b.server.expect("POST", u"/v1/auth/forgot-password"_s, ScriptedAnswer::data(QJsonObject{}));
        ForgotScreen screen(*b.api, b.ui);
        ViewHarness view(authView(u"ForgotScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        QQuickItem *email = named(view, u"forgotEmailField"_s);
        QTRY_VERIFY(email->hasActiveFocus());
        keyClicks(view.window(), u"a@b.co"_s);
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_VERIFY(screen.codeSent());
        // Once the code is sent, the email field becomes read-only and the code field appears and
        // takes focus.
        QVERIFY(email->property("readOnly").toBool());
        QQuickItem *code = named(view, u"forgotCodeField"_s);
        QVERIFY(code->isVisible());
        QTRY_VERIFY(code->hasActiveFocus());
        // The letter is dropped and digits after the sixth are ignored: "12x3456789" gives 123456.
        keyClicks(view.window(), u"12x3456789"_s);
        QCOMPARE(screen.code(), u"123456"_s);
    }

    void onboardingCrossFades()
    {
        int done = 0;
        OnboardingScreen screen([&done] { ++done; });
        ViewHarness view(authView(u"OnboardingScreenView"_s), {{u"screen"_s, QVariant::fromValue(&screen)}});
        QVERIFY(view.ok());
        QQuickItem *first = named(view, u"page0"_s);
        QQuickItem *second = named(view, u"page1"_s);
        QVERIFY(first && second);
        QCOMPARE(first->opacity(), 1.0);
        QCOMPARE(second->opacity(), 0.0);
        screen.next();
        // The check depends on the fade lasting longer than 100 ms, so that both pages are partly
        // drawn at this moment.
        QTest::qWait(100);
        QVERIFY(first->opacity() > 0 && first->opacity() < 1); // both drawn while fading
        QTRY_COMPARE(second->opacity(), 1.0);
        QCOMPARE(first->opacity(), 0.0);
        // next() on page 0 only advances, so the finish callback has not run.
        QCOMPARE(done, 0);
    }
};

TOLAMI_TEST_MAIN(AuthViewsTest)
#include "auth_views_test.moc"
