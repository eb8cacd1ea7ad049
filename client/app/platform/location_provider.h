#pragma once
// The platform's location service as the program uses it: the permission query and request,
// and one current position within a time limit.

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// A position in degrees (WGS84).
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPosition &) const = default;
};

enum class LocationPermission {
    Granted,
    // Not granted yet; a request may still grant it.
    Denied,
    // Refused in a way the program cannot ask again; only the system settings can change it.
    DeniedForever,
    // The platform cannot tell before a position is asked for (it asks the member then, if at all).
    Undetermined,
};

enum class LocationAccuracy { Low, High };

class LocationProvider {
public:
    virtual ~LocationProvider() = default;

    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // One current position, or absent when none arrived within `limit`. May throw on platform errors.
    virtual QCoro::Task<std::optional<GeoPosition>> currentPosition(LocationAccuracy accuracy,
                                                                    std::chrono::milliseconds limit) = 0;

    // The provider the program uses: the platform's, unless another one was installed.
    static LocationProvider &current();
    // Installs `provider` in place of the platform's (tests); nullptr restores the platform's.
    static void install(LocationProvider *provider);
};
