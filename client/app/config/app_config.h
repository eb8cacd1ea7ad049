#pragma once
// The program's built-in configuration; values come from the build's configure preset.

#include "app_config_values.h"

#include <QString>
#include <QStringList>

struct AppConfig {
    QString apiBaseUrl;           // base of every REST request and of relative avatar paths
    QString appName;              // the application title
    bool adsTestMode = false;     // travels with the record to the ads service; no behaviour here
    QString googleServerClientId; // empty: Google sign-in reports that it is not configured
    bool adsPersonalised = true;  // as adsTestMode
    QString adsBannerUnit;        // as adsTestMode
    QString adsInterstitialUnit;  // as adsTestMode

    // The configuration this build was made with.
    static const AppConfig &built();

    // Further settings of this build (addresses of the web site, tiles, STUN, contacts).
    static QString webBaseUrl() { return QString::fromUtf16(tolami::config::webBaseUrl); }
    static QString webDomain() { return QString::fromUtf16(tolami::config::webDomain); }
    static QString tileBaseUrl() { return QString::fromUtf16(tolami::config::tileBaseUrl); }
    static QString osmSiteUrl() { return QString::fromUtf16(tolami::config::osmSiteUrl); }
    static QStringList stunHosts();
    static QString contactEmail() { return QString::fromUtf16(tolami::config::contactEmail); }
    static QString dataProtectionEmail() { return QString::fromUtf16(tolami::config::dpoEmail); }
    static QString version() { return QString::fromUtf16(tolami::config::version); }
    static int buildNumber() { return tolami::config::buildNumber; }
};
