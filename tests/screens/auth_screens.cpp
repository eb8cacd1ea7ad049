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
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    Ui ui;
    ScriptedServer answering;
    QTcpServer silent;
    std::unique_ptr<ApiClient> ok;
    std::unique_ptr<ApiClient> hang;

    Backing()
    {
        // A new password is never confirmed, so that the second step can be caught while busy.
        answering.setHandler([](const RecordedRequest &r) {
            if (r.path == u"/v1/auth/reset-password"_s) return ScriptedAnswer::data(QJsonObject{}).delayed(600000);
            return ScriptedAnswer::data(QJsonObject{});
        });
        silent.listen(QHostAddress::LocalHost);
        ok = std::make_unique<ApiClient>(answering.baseUrl(), *storage, network);
        hang = std::make_unique<ApiClient>(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()), *storage, network);
    }
    static Backing &get()
    {
        static Backing *b = new Backing;
        return *b;
    }
};

QUrl authView(const QString &name) { return QUrl(u"qrc:/qt/qml/Tolami/app/screens/auth/"_s + name + u".qml"_s); }

QVariantMap onboarding(int page)
{
    auto *screen = new OnboardingScreen([] {});
    for (int i = 0; i < page; ++i) screen->next();
    return {{u"screen"_s, QVariant::fromValue(screen)}};
}

LoginScreen *login(bool signIn, bool hang = true)
{
    Backing &b = Backing::get();
    auto *screen = new LoginScreen([] {}, [](const QString &) {}, [] {}, AppConfig::built(), hang ? *b.hang : *b.ok,
                                   *b.storage, b.ui);
    screen->setIsLogin(signIn);
    return screen;
}

void fillLogin(LoginScreen *s)
{
    s->setEmail(u"ayse@ornek.com"_s);
    s->setPassword(u"uzun bir şifre"_s);
    s->setDisplayName(u"Ayşe"_s);
    s->setAgeConfirmed(true);
    s->setKvkkAccepted(true);
}

QVariantMap wrap(QObject *screen) { return {{u"screen"_s, QVariant::fromValue(screen)}}; }

VerifyScreen *verify(bool hang)
{
    Backing &b = Backing::get();
    return new VerifyScreen(u"ayse@ornek.com"_s, hang ? *b.hang : *b.ok, *b.storage, b.ui, [] {}, [] {});
}

ForgotScreen *forgot(bool secondStep)
{
    Backing &b = Backing::get();
    auto *screen = new ForgotScreen(secondStep ? *b.ok : *b.hang, b.ui);
    screen->setEmail(u"ayse@ornek.com"_s);
    if (secondStep) screen->sendCode();
    return screen;
}

QVariantMap sheetHost(QObject *sheet)
{
    auto *ui = new Ui;
    QMetaObject::invokeMethod(
        ui, [ui, sheet] { [](Ui *u, QObject *s) -> QCoro::Task<> { co_await u->sheet(s); }(ui, sheet); },
        Qt::QueuedConnection);
    return {{u"ui"_s, QVariant::fromValue(ui)}};
}

const ScreenRegistration onboarding0{{.name = u"onboarding-page1"_s,
                                      .view = authView(u"OnboardingScreenView"_s),
                                      .properties = [] { return onboarding(0); }}};
const ScreenRegistration onboarding1{{.name = u"onboarding-page2"_s,
                                      .view = authView(u"OnboardingScreenView"_s),
                                      .properties = [] { return onboarding(1); }}};
const ScreenRegistration onboarding2{{.name = u"onboarding-page3"_s,
                                      .view = authView(u"OnboardingScreenView"_s),
                                      .properties = [] { return onboarding(2); }}};
const ScreenRegistration onboardingPortrait{{.name = u"onboarding-portrait"_s,
                                             .view = authView(u"OnboardingScreenView"_s),
                                             .properties = [] { return onboarding(0); },
                                             .size = {480, 900}}};

const ScreenRegistration loginSignIn{{.name = u"login-signin"_s,
                                      .view = authView(u"LoginScreenView"_s),
                                      .properties = [] { return wrap(login(true)); }}};
const ScreenRegistration loginRegister{{.name = u"login-register"_s,
                                        .view = authView(u"LoginScreenView"_s),
                                        .properties = [] { return wrap(login(false)); },
                                        .size = {1100, 1000}}};
const ScreenRegistration loginErrors{{.name = u"login-register-errors"_s,
                                      .view = authView(u"LoginScreenView"_s),
                                      .properties =
                                          [] {
                                              auto *s = login(false);
                                              s->setEmail(u"ayse"_s);
                                              s->setPassword(u"kısa"_s);
                                              s->submit();
                                              return wrap(s);
                                          },
                                      .size = {1100, 1000}}};
const ScreenRegistration loginBusy{{.name = u"login-signin-busy"_s,
                                    .view = authView(u"LoginScreenView"_s),
                                    .properties =
                                        [] {
                                            auto *s = login(true);
                                            fillLogin(s);
                                            s->setObscure(false);
                                            s->submit();
                                            return wrap(s);
                                        }}};
const ScreenRegistration loginGoogleBusy{{.name = u"login-register-google-busy"_s,
                                          .view = authView(u"LoginScreenView"_s),
                                          .properties =
                                              [] {
                                                  auto *s = login(false);
                                                  fillLogin(s);
                                                  s->setGoogleSignInForTesting([]() -> QCoro::Task<QString> {
                                                      co_await QCoro::sleepFor(std::chrono::minutes(5));
                                                      co_return QString();
                                                  });
                                                  s->signInWithGoogle();
                                                  return wrap(s);
                                              },
                                          .size = {1100, 1000}}};

const ScreenRegistration verifyEmpty{{.name = u"verify"_s,
                                      .view = authView(u"VerifyScreenView"_s),
                                      .properties = [] { return wrap(verify(true)); }}};
const ScreenRegistration verifyBusy{{.name = u"verify-busy"_s,
                                     .view = authView(u"VerifyScreenView"_s),
                                     .properties =
                                         [] {
                                             auto *s = verify(true);
                                             s->setCode(u"123456"_s);
                                             s->verify();
                                             return wrap(s);
                                         }}};
const ScreenRegistration verifyCountdown{{.name = u"verify-countdown"_s,
                                          .view = authView(u"VerifyScreenView"_s),
                                          .properties =
                                              [] {
                                                  auto *s = verify(false);
                                                  s->setCode(u"1234"_s);
                                                  s->resend();
                                                  return wrap(s);
                                              }}};

const ScreenRegistration forgotFirst{{.name = u"forgot-email"_s,
                                      .view = authView(u"ForgotScreenView"_s),
                                      .properties = [] { return wrap(forgot(false)); }}};
const ScreenRegistration forgotFirstBusy{{.name = u"forgot-email-busy"_s,
                                          .view = authView(u"ForgotScreenView"_s),
                                          .properties =
                                              [] {
                                                  auto *s = forgot(false);
                                                  s->submit();
                                                  return wrap(s);
                                              }}};
const ScreenRegistration forgotSecond{{.name = u"forgot-code-errors"_s,
                                       .view = authView(u"ForgotScreenView"_s),
                                       .properties = [] { return wrap(forgot(true)); },
                                       .prepare =
                                           [](QObject *view) {
                                               auto *s = view->property("screen").value<ForgotScreen *>();
                                               QTest::qWaitFor([s] { return s->codeSent(); });
                                               s->setCode(u"123"_s);
                                               s->setNewPassword(u"kısa"_s);
                                               s->submit();
                                           },
                                       .settleMs = 800}};
const ScreenRegistration forgotSecondBusy{{.name = u"forgot-code-busy"_s,
                                           .view = authView(u"ForgotScreenView"_s),
                                           .properties = [] { return wrap(forgot(true)); },
                                           .prepare =
                                               [](QObject *view) {
                                                   auto *s = view->property("screen").value<ForgotScreen *>();
                                                   QTest::qWaitFor([s] { return s->codeSent(); });
                                                   s->setCode(u"654321"_s);
                                                   s->setNewPassword(u"yeni uzun şifre"_s);
                                                   s->submit();
                                               }}};

const ScreenRegistration safetySheet{{.name = u"login-safety-sheet"_s,
                                      .view = QUrl(u"qrc:/qt/qml/Tolami/app/core/UiHost.qml"_s),
                                      .properties = [] { return sheetHost(new SafetySheet); },
                                      .settleMs = 800}};
const ScreenRegistration kvkkSheet{
    {.name = u"login-kvkk-sheet"_s,
     .view = QUrl(u"qrc:/qt/qml/Tolami/app/core/UiHost.qml"_s),
     .properties = [] { return sheetHost(new KvkkSheet(AppConfig::webDomain(), AppConfig::dataProtectionEmail())); },
     .settleMs = 800}};
} // namespace
