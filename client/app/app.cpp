/*
 * Builds the window's root objects and decides which face the window shows. NuvexApp creates the
 * Ui and the AppEntry and relays theme changes as frameChanged. AppEntry keeps four flags that
 * face() ranks into one face. update() is the one path that changes those flags, and it replaces
 * the face's screen only when the face itself changes. restore() runs once at start-up and leaves
 * the loading face; the other public methods are callbacks that the face screens call.
 */
#include "app.h"

#include "core/json_read.h"
#include "core/ui.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "theme/theme_controller.h"

using namespace Qt::StringLiterals;

NuvexApp::NuvexApp(const AppConfig &config, ApiClient &api, SecureStorage &storage, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_api(api)
    , m_storage(storage)
    , m_ui(new Ui(this))
    , m_entry(new AppEntry(config, api, storage, *m_ui, this))
{
    // frameTheme and frameDark read the controller directly, so this connection is what
    // re-evaluates their bindings.
    connect(&ThemeController::instance(), &ThemeController::currentChanged, this, &NuvexApp::frameChanged);
}

NuvexApp::~NuvexApp() = default;

QString NuvexApp::frameTheme() const { return theme::name(ThemeController::instance().drawnId()); }

bool NuvexApp::frameDark() const { return ThemeController::instance().drawnId() == AppThemeId::Gece; }

AppEntry::AppEntry(const AppConfig &config, ApiClient &api, SecureStorage &storage, Ui &ui, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_api(api)
    , m_storage(storage)
    , m_ui(ui)
{
}

AppEntry::~AppEntry() { delete m_faceScreen; }

QUrl AppEntry::faceView() const { return Ui::viewFor(m_faceScreen); }

AppEntry::Face AppEntry::face() const
{
    // The order is the priority: ready with showLogin and a verify email gives Verification, not
    // Login.
    if (!m_ready) return Face::Loading;
    if (m_showOnboarding) return Face::Onboarding;
    if (m_verifyEmail) return Face::Verification;
    if (m_showLogin) return Face::Login;
    return Face::MainShell;
}

QString AppEntry::faceName() const
{
    switch (face()) {
    case Face::Loading:
        return u"loading"_s;
    case Face::Onboarding:
        return u"onboarding"_s;
    case Face::Verification:
        return u"verification"_s;
    case Face::Login:
        return u"login"_s;
    case Face::MainShell:
        return u"main shell"_s;
    }
    return {};
}

void AppEntry::setFlags(bool ready, bool showOnboarding, bool showLogin, std::optional<QString> verifyEmail)
{
    m_ready = ready;
    m_showOnboarding = showOnboarding;
    m_showLogin = showLogin;
    m_verifyEmail = std::move(verifyEmail);
}

void AppEntry::update(bool ready, bool showOnboarding, bool showLogin, std::optional<QString> verifyEmail)
{
    setFlags(ready, showOnboarding, showLogin, std::move(verifyEmail));
    // Each face's screen starts anew whenever its face is chosen.
    const Face now = face();
    // A call that keeps the face keeps the existing screen and emits only changed, for example
    // logout while already on Login.
    const bool faceMoved = now != m_shownFace;
    QPointer<QObject> previous;
    if (faceMoved) {
        m_shownFace = now;
        previous = m_faceScreen;
        m_faceScreen = createFaceScreen(now);
    }
    Q_EMIT changed();
    if (faceMoved) Q_EMIT faceChanged();
    // The old face's view still binds to its screen until the new view has replaced it; the screen
    // goes with the next turn of the event loop (callers may be running inside it right now).
    if (previous) previous->deleteLater();
}

QCoro::Task<> AppEntry::restore()
{
    // The flag is set before the first await, so a call made while the first is suspended returns
    // at once.
    if (m_restoreStarted) co_return;
    m_restoreStarted = true;
    // This object may be destroyed during any await, so the guard is checked after each resume.
    const QPointer self{this};

    // A store that cannot be read counts as empty: the window must not stay on the loading face.
    std::optional<QString> onboardingDone;
    try {
        onboardingDone = co_await m_storage.read(u"onboarding_done"_s);
    } catch (const std::exception &) {
    }
    if (!self) co_return;
    try {
        co_await ThemeController::instance().restore(m_storage);
    } catch (const std::exception &) {
    }
    if (!self) co_return;

    std::optional<QString> token;
    try {
        token = co_await m_storage.read(u"access_token"_s);
    } catch (const std::exception &) {
    }
    if (!self) co_return;

    if (token && !token->isEmpty()) {
        try {
            m_api.setAccessToken(token);
            QJsonObject answer = co_await m_api.get(u"/v1/profile/me"_s);
            if (!self) co_return;
            if (!answer.value(u"data"_s).isObject()) {
                // A profile answer without a data object gets one refresh and one retry; if
                // neither answer has data, the login path below runs.
                const bool refreshed = co_await m_api.refreshOnce();
                if (!self) co_return;
                if (refreshed) {
                    answer = co_await m_api.get(u"/v1/profile/me"_s);
                    if (!self) co_return;
                }
            }
            if (answer.value(u"data"_s).isObject()) {
                Session::instance().setUserId(json::nonEmptyText(answer.value(u"data"_s).toObject(), u"id"));
                update(true, false, false, m_verifyEmail);
                co_return;
            }
        } catch (const std::exception &) {
            if (!self) co_return;
            // A failed check drops the token from the client and clears the session before login
            // is shown.
            m_api.setAccessToken(std::nullopt);
            Session::instance().clear();
        }
    }
    if (!self) co_return;
    // An absent or unreadable flag is unequal to "true", so a first start shows onboarding with
    // Login behind it.
    update(true, onboardingDone != u"true"_s, true, m_verifyEmail);
}

void AppEntry::completeOnboarding()
{
    // Not awaited: a failed write only means the pages show again next start.
    [](SecureStorage &storage) -> QCoro::Task<> {
        try {
            co_await storage.write(u"onboarding_done"_s, u"true"_s);
        } catch (const std::exception &) {
        }
    }(m_storage);
    // Moves on at once, whether or not the write finishes.
    update(m_ready, false, true, m_verifyEmail);
}

void AppEntry::startVerify(const QString &email) { update(m_ready, m_showOnboarding, false, email); }

void AppEntry::completeLogin() { update(m_ready, m_showOnboarding, false, std::nullopt); }

void AppEntry::logout() { update(m_ready, false, true, std::nullopt); }

// Reopens onboarding, which outranks Login in face().
void AppEntry::backFromLogin() { update(m_ready, true, m_showLogin, m_verifyEmail); }

void AppEntry::backFromVerification() { update(m_ready, m_showOnboarding, true, std::nullopt); }
