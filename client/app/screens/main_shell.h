#pragma once
// The window's face while a member is signed in: the six tabs, and the background work of a
// signed-in member (presence heartbeat, one position share, the incoming-call check, the
// new-activity notifier, the daily update check, the notification question, the ad hooks).

#include "config/app_config.h"
#include "services/ads_service.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <array>
#include <chrono>
#include <functional>

class ApiClient;
class AppNotifier;
class SecureStorage;
class Ui;
struct DialogSpec;

class MainShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by AppEntry")
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(AdsService *ads READ ads CONSTANT)
    Q_PROPERTY(int contentMaxWidth READ contentMaxWidth CONSTANT)

public:
    static constexpr std::chrono::milliseconds heartbeatPeriod{60000};
    static constexpr std::chrono::milliseconds incomingCheckPeriod{10000};
    static constexpr int tabCount = 6;
    static constexpr int messagesTab = 4;
    // The rail needs a landscape window at least this wide.
    static constexpr int railMinWidth = 700;
    static constexpr int maxContentWidth = 960;

    struct Tab {
        QString label;
        QString icon;         // when not selected
        QString selectedIcon; // when selected
    };
    static const std::array<Tab, tabCount> &tabTable();

    // Dialog keys of the notification question.
    static inline const QString promptYes = QStringLiteral("yes");
    static inline const QString promptNo = QStringLiteral("no");
    static DialogSpec notificationPrompt();

    MainShell(ApiClient &api, SecureStorage &storage, std::function<void()> logout, const AppConfig &config,
              Ui &ui, QObject *parent = nullptr);
    ~MainShell() override;

    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    // One entry per tab: label, icon, selectedIcon, screen and the screen's view (empty when none).
    QVariantList tabs() const;
    QObject *screen(int index) const;
    AdsService *ads() const { return m_ads; }
    AppNotifier *notifier() const { return m_notifier; }
    int contentMaxWidth() const { return maxContentWidth; }
    const QTimer &heartbeatTimer() const { return m_heartbeatTimer; }
    const QTimer &incomingTimer() const { return m_incomingTimer; }
    // False once the shell is being removed.
    bool shown() const { return !m_closing; }

    // The rail layout for a landscape window at least railMinWidth wide, else the bottom bar.
    Q_INVOKABLE static bool useRail(qreal width, qreal height);

    // Sends the presence heartbeat unless the member hides the online status; never fails.
    QCoro::Task<> heartbeat();
    // Sends the member's position once, when the profile allows it; never fails.
    QCoro::Task<> shareLocation();
    // Asks once per installation whether to turn desktop notifications on.
    QCoro::Task<> maybePromptNotifications();
    // A clicked message notification: the messages tab, then that chat.
    void openChatFromNotification(const QString &conversationId, const QString &name);
    // The incoming-call check that incomingTimer runs.
    QCoro::Task<> checkIncoming();

    // Runs the after-first-frame work once `window` has drawn a frame.
    Q_INVOKABLE void watchFirstFrame(QQuickWindow *window);
    // The daily update check, the notification question and the ads' set-up; once.
    void afterFirstFrame();
    void applicationStateChanged(Qt::ApplicationState state);
    // Stops the background work in order; the destructor runs it when the shell is removed.
    void shutdown();

    const std::function<void()> &logoutAction() const { return m_logout; }

Q_SIGNALS:
    void tabIndexChanged();

private:
    // Creates the screen of tab `index` (main_shell_tabs.cpp).
    QObject *createTabScreen(int index);
    QCoro::Task<> readNotificationSwitch();

    ApiClient &m_api;
    SecureStorage &m_storage;
    std::function<void()> m_logout;
    const AppConfig &m_config;
    Ui &m_ui;

    int m_tabIndex = 0;
    std::array<QPointer<QObject>, tabCount> m_screens;
    AdsService *m_ads = nullptr;
    AppNotifier *m_notifier = nullptr;
    QTimer m_incomingTimer;
    QTimer m_heartbeatTimer;
    QMetaObject::Connection m_lifecycle;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    QMetaObject::Connection m_firstFrameWatch;
    bool m_firstFrameDone = false;
    bool m_closing = false;
};
