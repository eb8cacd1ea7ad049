/*
 * Returns the installed provider when one is set, otherwise a QtLocationProvider built on the
 * first fallback.
 */
#include "platform/location_provider.h"

#include "platform/qt_location_provider.h"

namespace {
LocationProvider *installed = nullptr;
}

LocationProvider &LocationProvider::current()
{
    if (installed) return *installed;
    static QtLocationProvider platform;
    return platform;
}

void LocationProvider::install(LocationProvider *provider) { installed = provider; }
