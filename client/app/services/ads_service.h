#pragma once
// The advertising hooks of the main shell. The desktop program shows no ads: every operation
// completes at once without effect; the service only keeps its listeners so that banners can
// follow it the way they would on a platform with ads.

#include "config/app_config.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QQmlEngine>

#include <functional>

class AdsService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main shell")

public:
    using Listener = std::function<void()>;

    explicit AdsService(const AppConfig &config, QObject *parent = nullptr);
    ~AdsService() override;

    // Once after the shell's first frame.
    void init();
    // Each time the application returns to the foreground; shows nothing on the desktop.
    void maybeShowInterstitial();

    // Listeners are called when the service announces a change (a banner redraws).
    int addListener(Listener listener);
    void removeListener(int id);
    int listenerCount() const { return int(m_listeners.size()); }
    // Calls every listener.
    void notifyListeners();
    // Drops every listener; the shell calls this when it is removed.
    void release();

    const AppConfig &config() const { return m_config; }
    bool initialized() const { return m_initialized; }
    bool interstitialLoaded() const { return m_interstitialLoaded; }
    const QDateTime &lastInterstitialShown() const { return m_lastInterstitialShown; }

Q_SIGNALS:
    // After each maybeShowInterstitial, with whether an ad was shown.
    void interstitialConsidered(bool shown);

private:
    const AppConfig &m_config;
    bool m_initialized = false;
    bool m_interstitialLoaded = false;
    QDateTime m_lastInterstitialShown;
    QMap<int, Listener> m_listeners;
    int m_nextListener = 1;
};
