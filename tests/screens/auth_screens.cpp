// The signed-out screens in each mode and step, busy states included, and the two login sheets.

#include "screen_registry.h"
#include "scripted_server.h"

#include "config/app_config.h"
#include "core/ui.h"
#include "screens/auth/forgot_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_sheets.h"
#include "screens/auth/onboarding_screen.h"
#include "screens/auth/verify_screen.h"
#include "services/api_client.h"
#include "services/secure_storage.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

namespace {
// What the screens need: a store, a Ui, and an API that answers at once ("ok") or never ("hang").
struct Backing {
    // One in-memory store shared by every screen built here.
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    Ui ui;
    // answering replies at once except to password reset; silent listens but never answers, so
    // requests sent to it stay pending.
    ScriptedServer answering;
    QTcpServer silent;
    std::unique_ptr<ApiClient> ok;
    std::unique_ptr<ApiClient> hang;

    Backing() {
        // A new password is never confirmed, so that the second step can be caught while busy.
        answering.setHandler([](const RecordedRequest &r) {
            // The reset reply is held back for 600000 ms, ten minutes.
            if (r.path == u"/v1/auth/reset-password"_s)
                return ScriptedAnswer::data(QJsonObject{}).delayed(600000);
            return ScriptedAnswer::data(QJsonObject{});
        });
        // Listens on a free loopback port; hang is pointed at it.
        silent.listen(QHostAddress::LocalHost);
        ok = std::make_unique<ApiClient>(answering.baseUrl(), *storage, network);
        hang =
            std::make_unique<ApiClient>(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()), *storage, network);
    }
    // Created on first use and kept for the life of the process, so every screen shares the same
    // clients.
    static Backing &get() {
        static Backing *b = new Backing;
        return *b;
    }
};

QUrl authView(const QString &name) {
    return QUrl(u"qrc:/qt/qml/Tolami/app/screens/auth/"_s + name + u".qml"_s);
}

// Calls next `page` times on a new onboarding screen, so 0 shows the first page and 2 the third.
QVariantMap onboarding(int page) {
    auto *screen = new OnboardingScreen([] {});
    for (int i = 0; i < page; ++i)
        screen->next();
    return {{u"screen"_s, QVariant::fromValue(screen)}};
}

// signIn picks sign-in mode over registration; by default the API never answers, so a submit stays
// pending.
LoginScreen *login(bool signIn, bool hang = true) {
    Backing &b = Backing::get();
    auto *screen = new LoginScreen([] {}, [](const QString &) {}, [] {}, AppConfig::built(),
                                   hang ? *b.hang : *b.ok, *b.storage, b.ui);
    screen->setIsLogin(signIn);
    return screen;
}

// Fills every field of both modes with values ready for a submit.
void fillLogin(LoginScreen *s) {
    s->setEmail(u"ayse@ornek.com"_s);
    s->setPassword(u"uzun bir şifre"_s);
    s->setDisplayName(u"Ayşe"_s);
    s->setAgeConfirmed(true);
    s->setKvkkAccepted(true);
}

QVariantMap wrap(QObject *screen) {
    return {{u"screen"_s, QVariant::fromValue(screen)}};
}

// Defaults to a 1100×760 frame, no prepare step and 400 ms of settling.
ScreenState state(QString name, QUrl view, std::function<QVariantMap()> properties, QSize size = {1100, 760},
                  std::function<void(QObject *)> prepare = {}, int settleMs = 400) {
    ScreenState s;
    s.name = std::move(name);
    s.view = std::move(view);
    s.properties = std::move(properties);
    s.size = size;
    s.prepare = std::move(prepare);
    s.settleMs = settleMs;
    return s;
}

// hang chooses the silent API, so a request stays pending, over the answering one.
VerifyScreen *verify(bool hang) {
    Backing &b = Backing::get();
    return new VerifyScreen(
        u"ayse@ornek.com"_s, hang ? *b.hang : *b.ok, *b.storage, b.ui, [] {}, [] {});
}

// The first step uses the silent API; the second sends the code through the answering one, so
// codeSent turns true soon after.
ForgotScreen *forgot(bool secondStep) {
    Backing &b = Backing::get();
    auto *screen = new ForgotScreen(secondStep ? *b.ok : *b.hang, b.ui);
    screen->setEmail(u"ayse@ornek.com"_s);
    if (secondStep) screen->sendCode();
    return screen;
}

// Queued, so the sheet opens only once events are processed, after the Ui has been handed to the
// host view; the coroutine's result is not used.
QVariantMap sheetHost(QObject *sheet) {
    auto *ui = new Ui;
    QMetaObject::invokeMethod(
        ui, [ui, sheet] { [](Ui *u, QObject *s) -> QCoro::Task<> { co_await u->sheet(s); }(ui, sheet); },
        Qt::QueuedConnection);
    return {{u"ui"_s, QVariant::fromValue(ui)}};
}

const ScreenRegistration onboarding0{
    state(u"onboarding-page1"_s, authView(u"OnboardingScreenView"_s), [] { return onboarding(0); })};
const ScreenRegistration onboarding1{
    state(u"onboarding-page2"_s, authView(u"OnboardingScreenView"_s), [] { return onboarding(1); })};
const ScreenRegistration onboarding2{
    state(u"onboarding-page3"_s, authView(u"OnboardingScreenView"_s), [] { return onboarding(2); })};
// The same first page in a portrait 480×900 frame.
const ScreenRegistration onboardingPortrait{state(
    u"onboarding-portrait"_s, authView(u"OnboardingScreenView"_s), [] { return onboarding(0); },
    QSize{480, 900})};

const ScreenRegistration loginSignIn{
    state(u"login-signin"_s, authView(u"LoginScreenView"_s), [] { return wrap(login(true)); })};
// Registration mode is taller, so it gets a 1100×1000 frame.
const ScreenRegistration loginRegister{state(
    u"login-register"_s, authView(u"LoginScreenView"_s), [] { return wrap(login(false)); },
    QSize{1100, 1000})};
const ScreenRegistration loginErrors{state(
    u"login-register-errors"_s, authView(u"LoginScreenView"_s),
    [] {
        // A short address and password are submitted in registration mode, and the picture shows
        // what the screen makes of them.
        auto *s = login(false);
        s->setEmail(u"ayse"_s);
        s->setPassword(u"kısa"_s);
        s->submit();
        return wrap(s);
    },
    QSize{1100, 1000})};
const ScreenRegistration loginBusy{state(u"login-signin-busy"_s, authView(u"LoginScreenView"_s), [] {
    auto *s = login(true);
    fillLogin(s);
    s->setObscure(false);
    s->submit();
    return wrap(s);
})};
const ScreenRegistration loginGoogleBusy{state(
    u"login-register-google-busy"_s, authView(u"LoginScreenView"_s),
    [] {
        auto *s = login(false);
        fillLogin(s);
        // Google sign-in is replaced by a task that sleeps for five minutes, so the screen is
        // still waiting on it when the picture is taken.
        s->setGoogleSignInForTesting([]() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::minutes(5));
            co_return QString();
        });
        s->signInWithGoogle();
        return wrap(s);
    },
    QSize{1100, 1000})};

const ScreenRegistration verifyEmpty{
    state(u"verify"_s, authView(u"VerifyScreenView"_s), [] { return wrap(verify(true)); })};
const ScreenRegistration verifyBusy{state(u"verify-busy"_s, authView(u"VerifyScreenView"_s), [] {
    auto *s = verify(true);
    // Six digits sent to the silent API, so verify stays pending.
    s->setCode(u"123456"_s);
    s->verify();
    return wrap(s);
})};
const ScreenRegistration verifyCountdown{state(u"verify-countdown"_s, authView(u"VerifyScreenView"_s), [] {
    // resend goes to the answering API, which replies at once; the four-digit code leaves the
    // field partly filled.
    auto *s = verify(false);
    s->setCode(u"1234"_s);
    s->resend();
    return wrap(s);
})};

const ScreenRegistration forgotFirst{
    state(u"forgot-email"_s, authView(u"ForgotScreenView"_s), [] { return wrap(forgot(false)); })};
const ScreenRegistration forgotFirstBusy{state(u"forgot-email-busy"_s, authView(u"ForgotScreenView"_s), [] {
    // submit on the first step goes to the silent API and stays pending.
    auto *s = forgot(false);
    s->submit();
    return wrap(s);
})};
const ScreenRegistration forgotSecond{state(
    u"forgot-code-errors"_s, authView(u"ForgotScreenView"_s), [] { return wrap(forgot(true)); },
    QSize{1100, 760},
    [](QObject *view) {
        auto *s = view->property("screen").value<ForgotScreen *>();
        // The second step is filled only after the code counts as sent; if it never does, the view
        // is pictured as it stands.
        if (!QTest::qWaitFor([s] { return s->codeSent(); })) return;
        // A three-digit code and a short password are submitted to show the second step's checks.
        s->setCode(u"123"_s);
        s->setNewPassword(u"kısa"_s);
        s->submit();
    },
    800)};
const ScreenRegistration forgotSecondBusy{state(
    u"forgot-code-busy"_s, authView(u"ForgotScreenView"_s), [] { return wrap(forgot(true)); },
    QSize{1100, 760},
    [](QObject *view) {
        auto *s = view->property("screen").value<ForgotScreen *>();
        if (!QTest::qWaitFor([s] { return s->codeSent(); })) return;
        // A full code and a longer password go to reset-password, whose reply is delayed, so the
        // screen is caught mid-request.
        s->setCode(u"654321"_s);
        s->setNewPassword(u"yeni uzun şifre"_s);
        s->submit();
    })};

// Sheets are shown inside UiHost.qml through a Ui that opens them, with 800 ms to settle.
const ScreenRegistration safetySheet{state(
    u"login-safety-sheet"_s, QUrl(u"qrc:/qt/qml/Tolami/app/core/UiHost.qml"_s),
    [] { return sheetHost(new SafetySheet); }, QSize{1100, 760}, {}, 800)};
const ScreenRegistration kvkkSheet{state(
    u"login-kvkk-sheet"_s, QUrl(u"qrc:/qt/qml/Tolami/app/core/UiHost.qml"_s),
    [] { return sheetHost(new KvkkSheet(AppConfig::webDomain(), AppConfig::dataProtectionEmail())); },
    QSize{1100, 760}, {}, 800)};
} // namespace
