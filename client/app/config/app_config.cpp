/*
 * Turns the build's generated constants into the configuration record and the STUN host list.
 */
#include "config/app_config.h"

const AppConfig &AppConfig::built()
{
    static const AppConfig config{
        QString::fromUtf16(tolami::config::apiBaseUrl),
        QStringLiteral("Tolami"),
        false,
        QString::fromUtf16(tolami::config::googleServerClientId),
        true,
        QString(),
        QString(),
    };
    return config;
}

QStringList AppConfig::stunHosts()
{
    QStringList out;
    // Empty pieces are dropped and each host is trimmed, so "a, b,,c" gives a, b and c.
    for (const QString &h : QString::fromUtf16(tolami::config::stunHosts).split(u',', Qt::SkipEmptyParts))
        out.append(h.trimmed());
    return out;
}
