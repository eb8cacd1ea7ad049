#include "services/ads_service.h"

AdsService::AdsService(const AppConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_lastInterstitialShown(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
{}

AdsService::~AdsService() { release(); }

void AdsService::init()
{
    // No ad network on the desktop: nothing to set up, nothing to announce.
}

void AdsService::maybeShowInterstitial()
{
    // Full-screen ads need a platform that has them; on the desktop the condition is false.
    Q_EMIT interstitialConsidered(false);
}

int AdsService::addListener(Listener listener)
{
    const int id = m_nextListener++;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void AdsService::removeListener(int id) { m_listeners.remove(id); }

void AdsService::release() { m_listeners.clear(); }

void AdsService::notifyListeners()
{
    // A listener may remove itself (or others) while being called.
    const auto listeners = m_listeners;
    for (const auto &listener : listeners)
        listener();
}
