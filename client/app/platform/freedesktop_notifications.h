#pragma once
// Notifications through the desktop's org.freedesktop.Notifications service on the session
// bus; a click on the notification's body (the "default" action) reports its payload.

#include "desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>

class FreedesktopNotifications : public DesktopNotifications {
    Q_OBJECT

public:
    explicit FreedesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    QCoro::Task<> initialize(Identity identity) override;
    QCoro::Task<> show(qint64 id, QString title, QString body, std::optional<QString> payload) override;

    // Notifications of ours the server still shows (for tests).
    int openCount() const { return int(m_payloads.size()); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    bool m_initialized = false;
    QString m_appName;
    bool m_bodyMarkup = false;
    // Server id -> payload of the notifications we raised, so that clicks on the notifications
    // of other programs (the signals are broadcast) are ignored.
    QHash<uint, QString> m_payloads;
};
