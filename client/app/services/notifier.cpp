/*
 * Polls the API for matches and conversations and shows a desktop notification for each new match
 * or changed last message. start() sets the running flag and launches run() only when no loop
 * exists (m_loopActive), run() initialises the notification service with the program's identity
 * and asks for permission, then pollLoop() alternates a timer wait with check() until the flag
 * drops. m_lastMatchCount and m_lastBodies keep the previous poll's state between checks. Clicks
 * come back through DesktopNotifications::clicked into handleClick(), which decodes the chat
 * payload for onOpenChat; every coroutine holds a QPointer to itself and stops after any await
 * that outlived the notifier.
 */
#include "notifier.h"

#include "core/json_read.h"
#include "platform/desktop_notifications.h"
#include "platform/window_control.h"
#include "services/api_client.h"
#include "services/session.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>

#include <array>
#include <coroutine>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Switched by the shell and the settings; read by every notifier.
bool g_notificationsEnabled = true;

// Sent with the next two values as the Identity in run(); it is also the last fallback title in
// otherName().
const QString appName = u"Tolami"_s;
const QString appUserModelId = u"com.nuvex.client"_s;
// Identifies the notification activator of every version of the program; never change it.
const QString activatorGuid = u"{6F1C2B7E-4A39-4D8B-9E15-2C7A0D5B83F4}"_s;

// Resumes when the timer fires, or when `owner` is destroyed: the waiting coroutine then finds
// its guard cleared and ends instead of staying suspended for ever.
class TimeoutOrGone {
public:
    TimeoutOrGone(QTimer &timer, QObject &owner)
        : m_timer(&timer)
        , m_owner(&owner)
    {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Shared so that the lambda, copied into both connections, can cut both: whichever signal
        // fires first disconnects the other, so the handle resumes once.
        auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
        auto resume = [handle, connections] {
            QObject::disconnect((*connections)[0]);
            QObject::disconnect((*connections)[1]);
            handle.resume();
        };
        (*connections)[0] = QObject::connect(m_timer, &QTimer::timeout, m_timer, resume);
        (*connections)[1] = QObject::connect(m_owner, &QObject::destroyed, resume);
        m_timer->start();
    }
    void await_resume() const noexcept {}

private:
    QTimer *m_timer;
    QObject *m_owner;
};

} // namespace

AppNotifier::AppNotifier(ApiClient &api, std::function<void(QString, QString)> onOpenChat, QObject *parent)
    : AppNotifier(api, DesktopNotifications::shared(), std::move(onOpenChat), parent)
{}

AppNotifier::AppNotifier(ApiClient &api, DesktopNotifications &notifications,
                         std::function<void(QString, QString)> onOpenChat, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_notifications(notifications)
    , m_onOpenChat(std::move(onOpenChat))
{
    // Single-shot and restarted by each wait, so the interval runs from the end of one check to
    // the next one and checks never overlap.
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(pollInterval);
    connect(&m_notifications, &DesktopNotifications::clicked, this, &AppNotifier::handleClick);
}

AppNotifier::~AppNotifier() = default;

bool AppNotifier::notificationsEnabled() { return g_notificationsEnabled; }

void AppNotifier::setNotificationsEnabled(bool enabled) { g_notificationsEnabled = enabled; }

void AppNotifier::setPollIntervalForTesting(std::chrono::milliseconds interval)
{
    m_pollTimer.setInterval(interval);
}

void AppNotifier::setRunning(bool running)
{
    // Emits only on a real change, so repeated stop() calls stay quiet.
    if (m_running == running) return;
    m_running = running;
    Q_EMIT runningChanged();
}

void AppNotifier::start()
{
    // A stop followed by a start while the loop still waits only sets the flag again, and the
    // waiting loop carries on.
    if (m_running) return;
    setRunning(true);
    // A loop still waiting after a stop simply goes on: there is only ever one.
    if (m_loopActive) return;
    run();
}

void AppNotifier::stop() { setRunning(false); }

QCoro::Task<bool> AppNotifier::ensurePermission()
{
    try {
        // The result is ignored; the task always yields true.
        co_await m_notifications.requestPermission();
    } catch (...) {
        // a refusal or failure changes nothing here
    }
    co_return true;
}

QCoro::Task<> AppNotifier::run()
{
    // After each await a null pointer means the notifier is gone and no member may be touched.
    const QPointer self{this};
    m_loopActive = true;
    try {
        // Named: g++ 12 may destroy a temporary argument inside co_await twice.
        DesktopNotifications::Identity identity{appName, appUserModelId, activatorGuid};
        co_await m_notifications.initialize(std::move(identity));
        if (!self) co_return;
        try {
            co_await m_notifications.requestPermission();
        } catch (...) {
            // ignored, as a refusal is
        }
        if (!self) co_return;
        co_await pollLoop();
    } catch (...) {
        // the notifier stays silent until started again
    }
    if (!self) co_return;
    // Reached when polling ends or initialisation threw; clearing both flags lets a later start()
    // launch a new loop.
    m_loopActive = false;
    setRunning(false);
}

QCoro::Task<> AppNotifier::pollLoop()
{
    const QPointer self{this};
    // The flag is read only before each wait, so a stop during a wait still lets one check run.
    while (m_running) {
        co_await waitForNextCheck();
        if (!self) co_return;
        try {
            co_await check();
        } catch (...) {
            // background work: the next check comes after the next wait
        }
        if (!self) co_return;
        Q_EMIT checkFinished();
    }
}

QCoro::Task<> AppNotifier::waitForNextCheck() { co_await TimeoutOrGone(m_pollTimer, *this); }

QCoro::Task<> AppNotifier::check()
{
    const QPointer self{this};

    const QJsonObject matches = co_await m_api.get(u"/v1/matches"_s);
    if (!self) co_return;
    const QJsonValue matchData = matches.value(u"data");
    // A missing or non-array data counts as zero matches.
    const int count = matchData.isArray() ? int(matchData.toArray().size()) : 0;
    const int previous = m_lastMatchCount;
    m_lastMatchCount = count;
    // The count starts at -1, so the first check only records: -1 then 3 is silent, 3 then 4
    // notifies, 4 then 2 is silent.
    if (previous >= 0 && previous < count) {
        co_await show(u"Yeni eşleşmen var"_s, u"Keşfette karşılıklı ilgi oluştu. Sohbete başla."_s,
                      std::nullopt);
        if (!self) co_return;
    }

    const QJsonObject conversations = co_await m_api.get(u"/v1/messages/conversations"_s);
    if (!self) co_return;
    const QJsonValue listValue = conversations.value(u"data");
    const QJsonArray list = listValue.isArray() ? listValue.toArray() : QJsonArray{};

    for (const QJsonValue &item : list) {
        const QJsonObject conversation = item.toObject();
        const QString id = json::text(conversation, u"id");
        const std::optional<QJsonObject> last = json::optObject(conversation, u"lastMessage");
        const QString body = last ? json::text(*last, u"body") : QString();
        // Conversations without an id or a last body are skipped and not recorded.
        if (id.isEmpty() || body.isEmpty()) continue;

        const auto previousBody = m_lastBodies.constFind(id);
        const bool seenBefore = previousBody != m_lastBodies.cend();
        const bool changed = seenBefore && *previousBody != body;
        // Recorded before the filters below, so a change they suppress still becomes the new
        // baseline: "hi" then "hi" is silent, then "hey" may notify.
        m_lastBodies.insert(id, body);
        // The first sighting only builds the baseline: what existed at start never notifies.
        if (!changed) continue;

        const Session &session = Session::instance();
        if (session.openConversationId() && *session.openConversationId() == id) continue;
        const QString sender = json::text(*last, u"senderId");
        if (session.userId() && *session.userId() == sender) continue;
        if (json::integer(conversation, u"unreadCount", 0) <= 0) continue;

        const QString title = otherName(conversation);
        // Payload form "msg:<id>:<title>"; the title may itself hold colons.
        co_await show(title, body, u"msg:"_s + id + u':' + title);
        if (!self) co_return;
    }
}

QString AppNotifier::otherName(const QJsonObject &conversation)
{
    const std::optional<QString> &me = Session::instance().userId();
    const QJsonArray members = json::list(conversation, u"members");
    for (const QJsonValue &value : members) {
        const QJsonObject member = value.toObject();
        const QString id = json::text(member, u"id");
        // Members with no id, and the signed-in user, are skipped; the first other member with a
        // display name gives the title.
        if (id.isEmpty() || (me && *me == id)) continue;
        const QString name = json::text(member, u"displayName");
        if (!name.isEmpty()) return name;
    }
    const QString title = json::text(conversation, u"title");
    return title.isEmpty() ? appName : title;
}

QCoro::Task<> AppNotifier::show(QString title, QString body, std::optional<QString> payload)
{
    // Read at each show, so the switch applies to the next notification without a restart.
    if (!g_notificationsEnabled) co_return;
    co_await m_notifications.show(QDateTime::currentSecsSinceEpoch(), title, body, payload);
}

void AppNotifier::handleClick(const QString &payload)
{
    // Any click brings the program back from the tray.
    window_control::showAndFocus();

    // Example: "msg:c1:A:B" gives id "c1" and name "A:B"; any other payload only brings the window
    // back.
    const QStringList parts = payload.split(u':');
    if (parts.size() < 3 || parts.first() != u"msg") return;
    if (m_onOpenChat) m_onOpenChat(parts.at(1), parts.mid(2).join(u':'));
}
