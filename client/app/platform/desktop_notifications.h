#pragma once
// The desktop's notification service: one shared instance per process, initialised once with
// the application's identity, showing notifications and reporting clicks with their payload.

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    struct Identity {
        QString appName;
        QString appUserModelId; // Windows: the id that ties toasts to the installed shortcut
        QString activatorGuid;  // Windows: the COM class that is activated by a toast click
    };

    using QObject::QObject;
    ~DesktopNotifications() override = default;

    // The platform's backend (freedesktop notifications over D-Bus, or Windows toasts).
    static DesktopNotifications &shared();

    // Idempotent; throws when the service cannot be reached at all.
    virtual QCoro::Task<> initialize(Identity identity) = 0;
    // Desktops grant notifications without asking; mobile-style platforms would ask here.
    virtual QCoro::Task<bool> requestPermission() { co_return true; }
    // Best effort: a notification the service refuses is dropped without an error.
    virtual QCoro::Task<> show(qint64 id, QString title, QString body, std::optional<QString> payload) = 0;

Q_SIGNALS:
    // A notification was clicked; `payload` is empty for one shown without a payload.
    void clicked(const QString &payload);
};
