#pragma once
// A location provider that answers from a script and records what it was asked, for tests.

#include "platform/location_provider.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <optional>
#include <stdexcept>

class ScriptedLocationProvider : public LocationProvider {
public:
    struct PositionRequest {
        LocationAccuracy accuracy;
        std::chrono::milliseconds limit;
    };

    // The script.
    LocationPermission permission = LocationPermission::Granted;
    LocationPermission requestAnswer = LocationPermission::Granted;
    std::optional<GeoPosition> position = GeoPosition{41.0082, 28.9784};
    bool failCheck = false;
    bool failPosition = false;
    // Answers the position request only after this long.
    std::chrono::milliseconds positionDelay{0};

    // What was asked.
    int checks = 0;
    int requests = 0;
    QList<PositionRequest> positionRequests;

    QCoro::Task<LocationPermission> checkPermission() override
    {
        ++checks;
        if (failCheck) throw std::runtime_error("location service failed");
        co_return permission;
    }

    QCoro::Task<LocationPermission> requestPermission() override
    {
        ++requests;
        co_return requestAnswer;
    }

    QCoro::Task<std::optional<GeoPosition>> currentPosition(LocationAccuracy accuracy,
                                                            std::chrono::milliseconds limit) override
    {
        positionRequests.append({accuracy, limit});
        // Copied before waiting: the answer may come after the test has moved on.
        const auto answer = position;
        const bool fail = failPosition;
        if (positionDelay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(positionDelay);
            co_await timer;
        }
        if (fail) throw std::runtime_error("position request failed");
        co_return answer;
    }
};

// Installs a provider for the scope of a test.
class ScopedLocationProvider {
public:
    explicit ScopedLocationProvider(LocationProvider &provider) { LocationProvider::install(&provider); }
    ~ScopedLocationProvider() { LocationProvider::install(nullptr); }
    ScopedLocationProvider(const ScopedLocationProvider &) = delete;
    ScopedLocationProvider &operator=(const ScopedLocationProvider &) = delete;
};
