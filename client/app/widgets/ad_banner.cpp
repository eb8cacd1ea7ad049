#include "widgets/ad_banner.h"

#include "services/ads_service.h"

AdBannerHook::AdBannerHook(QObject *parent)
    : QObject(parent)
{}

AdBannerHook::~AdBannerHook() { detach(); }

void AdBannerHook::setAds(AdsService *ads)
{
    if (ads == m_ads) return;
    detach();
    m_ads = ads;
    if (m_complete) attach();
    Q_EMIT adsChanged();
}

void AdBannerHook::componentComplete()
{
    m_complete = true;
    attach();
    load();
}

// The desktop has no ad network, so there is nothing to load.
void AdBannerHook::load() {}

void AdBannerHook::attach()
{
    if (!m_ads || m_listener) return;
    const QPointer<AdBannerHook> self{this};
    m_listener = m_ads->addListener([self] {
        if (!self) return;
        ++self->m_revision;
        Q_EMIT self->revisionChanged();
    });
}

void AdBannerHook::detach()
{
    // A released service has dropped the listener already; removing it again is harmless.
    if (m_ads && m_listener) m_ads->removeListener(m_listener);
    m_listener = 0;
}
