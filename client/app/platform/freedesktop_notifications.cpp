#include "freedesktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroDBus>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;
constexpr int callTimeoutMs = 5000;
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : DesktopNotifications(parent)
    , m_bus(std::move(bus))
{}

QCoro::Task<> FreedesktopNotifications::initialize(Identity identity)
{
    if (m_initialized) co_return;
    if (!m_bus.isConnected()) throw std::runtime_error("no session bus");
    // Bound to the service name, so only its owner's signals arrive here.
    const bool invoked = m_bus.connect(service, path, interface, u"ActionInvoked"_s, this,
                                       SLOT(onActionInvoked(uint, QString)));
    const bool closed =
        m_bus.connect(service, path, interface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
    if (!invoked || !closed) throw std::runtime_error("cannot watch the notification service");
    m_appName = identity.appName;
    m_initialized = true;

    // Bodies are markup only for servers that say so; elsewhere "&amp;" would show as typed.
    const QPointer self{this};
    const QDBusMessage caps = QDBusMessage::createMethodCall(service, path, interface, u"GetCapabilities"_s);
    const QDBusPendingReply<QStringList> reply = co_await m_bus.asyncCall(caps, callTimeoutMs);
    if (self && !reply.isError()) m_bodyMarkup = reply.value().contains(u"body-markup"_s);
}

QCoro::Task<> FreedesktopNotifications::show(qint64 id, QString title, QString body,
                                             std::optional<QString> payload)
{
    // The server numbers its notifications itself; ours would be taken as one to replace.
    Q_UNUSED(id);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // The server renders the body as markup; our texts are plain.
    const QString shownBody = m_bodyMarkup ? body.toHtmlEscaped() : body;
    call << m_appName << uint(0) << QString() << title << shownBody << QStringList{u"default"_s, u"Aç"_s}
         << QVariantMap{} << int(-1);

    const QPointer self{this};
    const QDBusPendingReply<uint> reply = co_await m_bus.asyncCall(call, callTimeoutMs);
    if (!self || reply.isError()) co_return;
    m_payloads.insert(reply.value(), payload.value_or(QString()));
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    if (action != u"default" || !m_payloads.contains(id)) return;
    Q_EMIT clicked(m_payloads.take(id));
}

void FreedesktopNotifications::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_payloads.remove(id);
}
