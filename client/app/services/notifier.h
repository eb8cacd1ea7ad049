#pragma once
// Desktop notifications of new matches and messages while signed in, also while the window
// sits in the tray. Polls the API, compares with what it saw before and notifies the news.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class DesktopNotifications;

class AppNotifier : public QObject {
    Q_OBJECT

public:
    using OpenChat = std::function<void(QString conversationId, QString name)>;

    static constexpr std::chrono::milliseconds pollInterval{30000};

    // Uses the process's shared desktop notification service.
    AppNotifier(ApiClient &api, std::function<void(QString conversationId, QString name)> onOpenChat,
                QObject *parent = nullptr);
    AppNotifier(ApiClient &api, DesktopNotifications &notifications,
                std::function<void(QString conversationId, QString name)> onOpenChat,
                QObject *parent = nullptr);
    ~AppNotifier() override;

    // Initialises the service, asks for permission and polls until stop(); a second start while
    // running does nothing.
    void start();
    // Ends polling; a check whose wait is under way still runs once.
    void stop();
    // Asks for the permission to notify (nothing to ask on desktops) and reports it granted.
    QCoro::Task<bool> ensurePermission();

    // The process-wide switch of desktop notifications.
    static bool notificationsEnabled();
    static void setNotificationsEnabled(bool enabled);

    bool running() const { return m_running; }

    // One comparison of matches and conversations with the previous ones; throws on failures.
    QCoro::Task<> check();
    // Shows a notification unless notifications are switched off.
    QCoro::Task<> show(QString title, QString body, std::optional<QString> payload);
    // A click on a notification: brings the window back and opens the chat a payload names.
    void handleClick(const QString &payload);
    // The name a conversation's notification is titled with.
    static QString otherName(const QJsonObject &conversation);

    int lastMatchCount() const { return m_lastMatchCount; }
    const QHash<QString, QString> &lastBodies() const { return m_lastBodies; }
    const QTimer &pollTimer() const { return m_pollTimer; }

    // Tests shorten the wait between checks; production code never calls this.
    void setPollIntervalForTesting(std::chrono::milliseconds interval);

Q_SIGNALS:
    void runningChanged();
    // The poll loop finished one check (successful or not).
    void checkFinished();

private:
    QCoro::Task<> run();
    QCoro::Task<> pollLoop();
    QCoro::Task<> waitForNextCheck();
    void setRunning(bool running);

    ApiClient &m_api;
    DesktopNotifications &m_notifications;
    OpenChat m_onOpenChat;
    bool m_running = false;
    bool m_loopActive = false;
    int m_lastMatchCount = -1;
    QHash<QString, QString> m_lastBodies;
    QTimer m_pollTimer;
};
