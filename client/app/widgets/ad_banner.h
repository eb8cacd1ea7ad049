#pragma once
// What AdBanner does beyond drawing: follows its AdsService while it is shown and loads its ad.

#include "services/ads_service.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class AdBannerHook : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AdsService *ads READ ads WRITE setAds NOTIFY adsChanged)
    // Grows each time the service announces a change; the banner redraws on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit AdBannerHook(QObject *parent = nullptr);
    ~AdBannerHook() override;

    AdsService *ads() const { return m_ads; }
    void setAds(AdsService *ads);
    int revision() const { return m_revision; }

    // Loads the banner's ad; the desktop has none to load.
    Q_INVOKABLE void load();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void adsChanged();
    void revisionChanged();

private:
    void attach();
    void detach();

    QPointer<AdsService> m_ads;
    int m_listener = 0;
    int m_revision = 0;
    bool m_complete = false;
};
