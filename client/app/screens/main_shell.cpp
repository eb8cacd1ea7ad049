#include "screens/main_shell.h"

#include "core/ui.h"
#include "services/ads_service.h"
#include "services/api_client.h"
#include "services/location_service.h"
#include "services/notifier.h"
#include "services/secure_storage.h"
#include "services/update_service.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {
const QString notificationsDeniedNotice = u"Sistem izni verilmedi, bildirimler sessizde kalabilir."_s;
}

const std::array<MainShell::Tab, MainShell::tabCount> &MainShell::tabTable()
{
    static const std::array<Tab, tabCount> tabs{{
        {u"Topluluk"_s, u"groups_outline"_s, u"groups"_s},
        {u"Keşfet"_s, u"explore_outline"_s, u"explore"_s},
        {u"Harita"_s, u"map_outline"_s, u"map"_s},
        {u"Eşleşmeler"_s, u"favorite_outline"_s, u"favorite"_s},
        {u"Mesajlar"_s, u"chat_bubble_outline"_s, u"chat_bubble"_s},
        {u"Profil"_s, u"person_outline"_s, u"person"_s},
    }};
    return tabs;
}

DialogSpec MainShell::notificationPrompt()
{
    DialogSpec d;
    d.title = u"Bildirimleri aç"_s;
    d.text =
        u"Yeni eşleşme ve mesajlardan anında haberin olsun. İstediğin zaman Ayarlar’dan kapatabilirsin."_s;
    d.keys = {promptNo, promptYes};
    d.labels = {u"Şimdi değil"_s, u"Aç"_s};
    // A click beside the dialog does not close it; Escape does, and counts as no.
    d.dismissible = false;
    return d;
}

MainShell::MainShell(ApiClient &api, SecureStorage &storage, std::function<void()> logout,
                     const AppConfig &config, Ui &ui, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_logout(std::move(logout))
    , m_config(config)
    , m_ui(ui)
{
    m_ads = new AdsService(m_config, this);

    // All six exist from the start, so each begins its first load now and keeps its state
    // while other tabs are shown.
    for (int i = 0; i < tabCount; ++i) {
        QObject *s = createTabScreen(i);
        s->setParent(this);
        m_screens[std::size_t(i)] = s;
    }

    readNotificationSwitch();

    const QPointer self{this};
    m_notifier = new AppNotifier(
        m_api,
        [self](QString conversationId, QString name) {
            if (self) self->openChatFromNotification(conversationId, name);
        },
        this);
    m_notifier->start();

    m_incomingTimer.setInterval(incomingCheckPeriod);
    m_incomingTimer.setSingleShot(false);
    connect(&m_incomingTimer, &QTimer::timeout, this, [this] { checkIncoming(); });
    m_incomingTimer.start();

    shareLocation();

    heartbeat();
    m_heartbeatTimer.setInterval(heartbeatPeriod);
    m_heartbeatTimer.setSingleShot(false);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] { heartbeat(); });
    m_heartbeatTimer.start();

    // The after-first-frame work starts from the view (watchFirstFrame).

    if (qGuiApp) {
        m_appState = QGuiApplication::applicationState();
        m_lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                              &MainShell::applicationStateChanged);
    }
}

MainShell::~MainShell() { shutdown(); }

void MainShell::shutdown()
{
    if (m_closing) return;
    m_closing = true;
    disconnect(m_lifecycle);
    disconnect(m_firstFrameWatch);
    m_incomingTimer.stop();
    m_heartbeatTimer.stop();
    m_notifier->stop();
    m_ads->release();
}

void MainShell::setTabIndex(int index)
{
    if (index < 0 || index >= tabCount || index == m_tabIndex) return;
    m_tabIndex = index;
    Q_EMIT tabIndexChanged();
}

QObject *MainShell::screen(int index) const
{
    return index >= 0 && index < tabCount ? m_screens[std::size_t(index)].data() : nullptr;
}

QVariantList MainShell::tabs() const
{
    QVariantList out;
    for (int i = 0; i < tabCount; ++i) {
        const Tab &t = tabTable()[std::size_t(i)];
        QObject *s = screen(i);
        out.append(QVariantMap{{u"label"_s, t.label},
                               {u"icon"_s, t.icon},
                               {u"selectedIcon"_s, t.selectedIcon},
                               {u"screen"_s, QVariant::fromValue(s)},
                               {u"view"_s, Ui::viewFor(s)}});
    }
    return out;
}

bool MainShell::useRail(qreal width, qreal height) { return width > height && width >= railMinWidth; }

QCoro::Task<> MainShell::readNotificationSwitch()
{
    const QPointer self{this};
    try {
        const auto value = co_await m_storage.read(u"notifications_enabled"_s);
        if (!self || m_closing) co_return;
        AppNotifier::setNotificationsEnabled(value != u"false"_s);
    } catch (...) {
        // Left as it is; the settings screen reads the same key.
    }
}

QCoro::Task<> MainShell::heartbeat()
{
    const QPointer self{this};
    try {
        // Read on every beat, so a change of the online switch counts from the next beat on.
        const auto showOnline = co_await m_storage.read(u"show_online"_s);
        if (!self || m_closing) co_return;
        if (showOnline == u"false"_s) co_return;
        co_await m_api.post(u"/v1/presence/heartbeat"_s);
    } catch (...) {
        // The next beat tries again.
    }
}

QCoro::Task<> MainShell::shareLocation()
{
    const QPointer self{this};
    try {
        const QJsonObject answer = co_await m_api.get(u"/v1/profile/me"_s);
        if (!self || m_closing) co_return;
        const QJsonValue data = answer.value(u"data"_s);
        if (data.isObject()) {
            const QJsonValue show = data.toObject().value(u"showMapLocation"_s);
            if (show.isBool() && !show.toBool()) co_return;
        }
        const std::optional<GeoPosition> position = co_await currentPosition();
        if (!position || !self || m_closing) co_return;
        QJsonObject body;
        body.insert(u"latitude"_s, position->latitude);
        body.insert(u"longitude"_s, position->longitude);
        co_await m_api.patch(u"/v1/profile/me"_s, body);
    } catch (...) {
        // Nothing is shown; the next shell tries again.
    }
}

QCoro::Task<> MainShell::maybePromptNotifications()
{
    const QPointer self{this};
    SecureStorage &storage = m_storage;
    Ui &ui = m_ui;
    try {
        const auto done = co_await storage.read(u"notif_prompt_done"_s);
        if (done == u"true"_s) co_return;
        if (!self || m_closing) co_return;

        const QString answer = co_await ui.ask(notificationPrompt());
        // Asked once per installation, whatever the answer.
        co_await storage.write(u"notif_prompt_done"_s, u"true"_s);
        if (!self || m_closing) co_return;

        if (answer == promptYes) {
            bool granted = false;
            try {
                granted = co_await m_notifier->ensurePermission();
            } catch (...) {
                granted = false;
            }
            AppNotifier::setNotificationsEnabled(true);
            co_await storage.write(u"notifications_enabled"_s, u"true"_s);
            if (!granted && self && !m_closing) ui.notice(notificationsDeniedNotice);
        } else {
            // "Şimdi değil", and a dialog closed without an answer (Escape).
            AppNotifier::setNotificationsEnabled(false);
            co_await storage.write(u"notifications_enabled"_s, u"false"_s);
        }
    } catch (...) {
        // A store failure ends the question quietly; it is asked again next time.
    }
}

void MainShell::openChatFromNotification(const QString &conversationId, const QString &name)
{
    if (m_closing) return;
    setTabIndex(messagesTab);
    // The chat screen comes with messaging; it is pushed here on top of the shell for this
    // conversation and name. Until it exists the click only brings the messages tab forward.
    Q_UNUSED(conversationId)
    Q_UNUSED(name)
}

QCoro::Task<> MainShell::checkIncoming()
{
    // The incoming-call check comes with calls. Until then the timer ticks into this empty hook.
    co_return;
}

void MainShell::watchFirstFrame(QQuickWindow *window)
{
    if (!window || m_firstFrameDone || m_closing || m_firstFrameWatch) return;
    // frameSwapped may come from the render thread; the work runs on the UI thread.
    m_firstFrameWatch =
        connect(window, &QQuickWindow::frameSwapped, this, &MainShell::afterFirstFrame, Qt::QueuedConnection);
}

void MainShell::afterFirstFrame()
{
    if (m_firstFrameDone || m_closing) return;
    m_firstFrameDone = true;
    disconnect(m_firstFrameWatch);

    // A fresh service for each check. It lives until its check has ended, not with the shell:
    // deleting it while its check waits would resume the check on a dead object.
    [](UpdateService *updates) -> QCoro::Task<> {
        try {
            co_await updates->checkDaily();
        } catch (...) {
        }
        updates->deleteLater();
    }(new UpdateService(m_api, m_storage, m_ui));

    maybePromptNotifications();
    m_ads->init();
}

void MainShell::applicationStateChanged(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_appState;
    m_appState = state;
    if (m_closing) return;
    // Back in the foreground after being inactive, hidden or suspended.
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) m_ads->maybeShowInterstitial();
}
