/*
 * Backs the signed-out QML form: one screen that switches between sign-in and registration, plus
 * Google sign-in and buttons that push the reset screen and the two information sheets. submitTask
 * and signInWithGoogleTask check the form locally and then post to the auth endpoints. A session
 * answer is stored with auth::saveSession before the completeLogin callback runs, while
 * registration and a 403 hand the trimmed address to startVerify. Failures become one notice text
 * through friendlyError. After every wait, a QPointer guard and values copied into locals keep the
 * tasks from touching a destroyed screen.
 */
#include "screens/auth/login_screen.h"

#include "core/errors.h"
#include "core/ui.h"
#include "screens/auth/auth_common.h"
#include "screens/auth/forgot_screen.h"
#include "screens/auth/login_sheets.h"
#include "services/api_client.h"
#include "services/google_auth.h"

#include <QJsonValue>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

// The three callbacks belong to the entry flow that owns this screen; config, api, storage and ui
// are held by reference for the screen's lifetime.
LoginScreen::LoginScreen(Action completeLogin, VerifyAction startVerify, Action back, const AppConfig &config,
                         ApiClient &api, SecureStorage &storage, Ui &ui, QObject *parent)
    : QObject(parent)
    , m_completeLogin(std::move(completeLogin))
    , m_startVerify(std::move(startVerify))
    , m_back(std::move(back))
    , m_config(config)
    , m_api(api)
    , m_storage(storage)
    , m_ui(ui)
{
}

LoginScreen::~LoginScreen() = default;

// Each expansion defines a setter whose parameter type is the member's own type through decltype.
// It returns early when nothing changes and otherwise emits the given signal.
#define TOLAMI_SETTER(name, member, signal)                                                                     \
    void LoginScreen::name(decltype(member) v)                                                                 \
    {                                                                                                          \
        if (member == v) return;                                                                               \
        member = v;                                                                                            \
        Q_EMIT signal();                                                                                       \
    }

TOLAMI_SETTER(setIsLogin, m_isLogin, changed)
TOLAMI_SETTER(setObscure, m_obscure, changed)
TOLAMI_SETTER(setAgeConfirmed, m_ageConfirmed, changed)
TOLAMI_SETTER(setKvkkAccepted, m_kvkkAccepted, changed)
TOLAMI_SETTER(setBusy, m_busy, changed)
TOLAMI_SETTER(setGoogleBusy, m_googleBusy, changed)
#undef TOLAMI_SETTER

void LoginScreen::setEmail(const QString &v)
{
    if (m_email == v) return;
    m_email = v;
    Q_EMIT emailChanged();
}

void LoginScreen::setPassword(const QString &v)
{
    if (m_password == v) return;
    m_password = v;
    Q_EMIT passwordChanged();
}

void LoginScreen::setDisplayName(const QString &v)
{
    if (m_displayName == v) return;
    m_displayName = v;
    Q_EMIT displayNameChanged();
}

void LoginScreen::setInviteCode(const QString &v)
{
    if (m_inviteCode == v) return;
    m_inviteCode = v;
    Q_EMIT inviteCodeChanged();
}

QString LoginScreen::heading() const { return m_isLogin ? u"Tekrar hoş geldin"_s : u"Tolami’na katıl"_s; }

QString LoginScreen::subheading() const
{
    return m_isLogin ? u"Bağlantılarına kaldığın yerden devam et."_s : u"Güvenli ve samimi bir topluluk seni bekliyor."_s;
}

QString LoginScreen::primaryLabel() const
{
    if (m_busy) return u"Lütfen bekle…"_s;
    return m_isLogin ? u"Giriş yap"_s : u"Hesap oluştur"_s;
}

QString LoginScreen::googleLabel() const { return m_googleBusy ? u"Google açılıyor…"_s : u"Google ile devam et"_s; }

QString LoginScreen::modeLinkLabel() const
{
    return m_isLogin ? u"Hesabın yok mu? Kayıt ol"_s : u"Zaten hesabın var mı? Giriş yap"_s;
}

QString LoginScreen::obscureTooltip() const { return m_obscure ? u"Şifreyi göster"_s : u"Şifreyi gizle"_s; }

void LoginScreen::back()
{
    const Action back = m_back; // the entry flow discards this screen while it runs
    if (back) back();
}

void LoginScreen::openForgot()
{
    // The lambda takes ui and the screen as parameters, not captures: a coroutine copies its
    // parameters into its frame, but captures live in the temporary lambda, which is gone after
    // the first suspension. The new screen has no parent here.
    [](Ui &ui, ForgotScreen *screen) -> QCoro::Task<> { co_await ui.push(screen); }(m_ui, new ForgotScreen(m_api, m_ui));
}

void LoginScreen::openSafety()
{
    [](Ui &ui, SafetySheet *sheet) -> QCoro::Task<> { co_await ui.sheet(sheet); }(m_ui, new SafetySheet);
}

void LoginScreen::openKvkk()
{
    // Same pattern as openForgot; the sheet's text is built from the configured domain and
    // data-protection address.
    [](Ui &ui, KvkkSheet *sheet) -> QCoro::Task<> {
        co_await ui.sheet(sheet);
    }(m_ui, new KvkkSheet(AppConfig::webDomain(), AppConfig::dataProtectionEmail()));
}

bool LoginScreen::validate()
{
    m_emailError = auth::looksLikeEmail(m_email) ? QString() : u"Geçerli bir e-posta yaz."_s;
    // The password length is checked in both modes; the display name only when registering, so "
    // A " trims to one character and fails there but is ignored at sign-in.
    m_passwordError = m_password.size() >= auth::minPasswordLength ? QString() : u"Şifre en az 12 karakter olmalı."_s;
    m_displayNameError = m_isLogin || m_displayName.trimmed().size() >= 2
                             ? QString()
                             : u"Görünen ad en az 2 karakter olmalı."_s;
    Q_EMIT changed();
    return m_emailError.isEmpty() && m_passwordError.isEmpty() && m_displayNameError.isEmpty();
}

void LoginScreen::fail(const QString &text) { m_ui.notice(text); }

QCoro::Task<> LoginScreen::saveSession(QJsonObject answer) { return auth::saveSession(m_api, m_storage, std::move(answer)); }

QCoro::Task<> LoginScreen::submitTask()
{
    // The checks run in this order so the field errors show even when the age box is also
    // unticked; the busy check comes after the messages.
    if (!validate()) co_return;
    if (!m_ageConfirmed) {
        fail(u"Devam etmek için 18 yaşından büyük olduğunu onayla."_s);
        co_return;
    }
    if (!m_isLogin && !m_kvkkAccepted) {
        fail(u"Kayıt için KVKK aydınlatma metnini onaylaman gerekli."_s);
        co_return;
    }
    if (m_busy) co_return;
    setBusy(true);

    const QPointer self{this};
    // Everything used after a wait is taken now: the screen may be gone by then.
    ApiClient &api = m_api;
    SecureStorage &storage = m_storage;
    // The mode is copied because the user may toggle it during the wait, and the branch taken must
    // match the request sent.
    const bool signIn = m_isLogin;
    const QString email = m_email.trimmed();
    const QString password = m_password;
    std::exception_ptr failure;
    bool needsVerification = false;
    try {
        if (signIn) {
            QJsonObject body;
            body.insert(u"email"_s, email);
            body.insert(u"password"_s, password);
            const QJsonObject answer = co_await api.post(u"/v1/auth/login"_s, body);
            co_await auth::saveSession(api, storage, answer);
            // completeLogin runs only after the session is stored; if the screen died meanwhile,
            // the callback is not called.
            if (self) {
                const Action done = m_completeLogin;
                done();
            }
        } else {
            QJsonObject body;
            body.insert(u"email"_s, email);
            body.insert(u"password"_s, password);
            body.insert(u"displayName"_s, m_displayName.trimmed());
            body.insert(u"consentVersion"_s, u"kvkk-v1"_s);
            body.insert(u"ageConfirmed"_s, true);
            // The invite code is sent only when it is not blank after trimming.
            if (const QString invite = m_inviteCode.trimmed(); !invite.isEmpty()) body.insert(u"inviteCode"_s, invite);
            co_await api.post(u"/v1/auth/register"_s, body);
            // A successful registration carries no session; the user must verify the address
            // first, so it leads to the same path as a 403 from login.
            needsVerification = true;
        }
    } catch (const ApiException &e) {
        // Not yet verified: straight to the code, without a message.
        if (e.statusCode() == 403)
            needsVerification = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // The busy flag is not cleared when the screen is gone; there is nothing left to reset.
    if (!self) co_return;
    if (needsVerification) {
        const VerifyAction verify = m_startVerify;
        // verify runs from a copy because it can replace and destroy this screen, so the guard is
        // checked again right after it.
        verify(email);
        if (!self) co_return;
    } else if (failure) {
        fail(friendlyError(failure, m_config));
    }
    setBusy(false);
}

QCoro::Task<> LoginScreen::signInWithGoogleTask()
{
    // Only m_googleBusy guards this task, so it is independent of the form's m_busy. Validation of
    // the form fields is not needed here, only the age box.
    if (m_googleBusy) co_return;
    if (!m_ageConfirmed) {
        fail(u"Google ile devam etmek için önce 18 yaş onayını işaretle."_s);
        co_return;
    }
    setGoogleBusy(true);

    const QPointer self{this};
    ApiClient &api = m_api;
    SecureStorage &storage = m_storage;
    const AppConfig &config = m_config;
    const QString displayName = m_displayName.trimmed();
    QString failure;
    try {
        QString idToken;
        // An injected sign-in, when set, replaces the real GoogleAuthService.
        if (m_googleSignIn) {
            idToken = co_await m_googleSignIn();
        } else {
            // The service is a local in the coroutine frame, so it stays alive across the wait for
            // the token.
            GoogleAuthService google(config.googleServerClientId);
            idToken = co_await google.signInAndGetIdToken();
        }
        QJsonObject body;
        body.insert(u"idToken"_s, idToken);
        // A blank display name is sent as JSON null, not as an empty string.
        body.insert(u"displayName"_s, displayName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(displayName));
        body.insert(u"consentVersion"_s, u"kvkk-v1"_s);
        body.insert(u"ageConfirmed"_s, true);
        const QJsonObject answer = co_await api.post(u"/v1/auth/google"_s, body);
        co_await auth::saveSession(api, storage, answer);
        if (self) {
            const Action done = m_completeLogin;
            done();
        }
    } catch (const GoogleNotConfiguredException &) {
        failure = u"Google girişi henüz yapılandırılmadı. E-posta ile devam et."_s;
    } catch (const GoogleSignInCancelledException &) {
        failure = u"Google girişi iptal edildi. Tekrar denemek için dokun."_s;
    } catch (const GoogleIdTokenMissingException &) {
        failure = u"Google kimliği alınamadı. Hesabını seçip tekrar dene."_s;
    } catch (...) {
        // Errors that are not one of the three Google cases, including API and transport errors
        // from the post, get the shared wording.
        failure = friendlyError(std::current_exception(), config);
    }
    if (!self) co_return;
    if (!failure.isEmpty()) fail(failure);
    setGoogleBusy(false);
}

QString LoginScreen::friendlyError(const std::exception_ptr &error, const AppConfig &config)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // The server's message wins; without one, the status goes into the text, for example 500
        // gives "Giriş başarısız (500).".
        return e.message().value_or(u"Giriş başarısız (%1)."_s.arg(e.statusCode()));
    } catch (const TransportException &e) {
        // The client's own time-out is not a failure to reach the server.
        if (e.kind() != TransportException::Kind::Timeout) {
            // StrictMode makes a malformed base URL invalid instead of loosely parsed.
            const QUrl base(config.apiBaseUrl, QUrl::StrictMode);
            // If the base is invalid or has no host, the generic word "sunucu" stands in the
            // message.
            const QString host = base.isValid() && !base.host().isEmpty() ? base.host() : u"sunucu"_s;
            return u"Sunucuya ulaşılamadı (%1). İnterneti kontrol edip tekrar dene."_s.arg(host);
        }
    } catch (...) {
    }
    // A transport time-out and any unknown exception both reach this generic message.
    return u"Giriş başarısız, tekrar dene."_s;
}
