#pragma once
// The one-shot position query of the shell, the discover filters and the map: permission
// first, then one low-accuracy position within ten seconds. Never shows anything; any failure
// gives no position.

#include "platform/location_provider.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace location {
inline constexpr std::chrono::milliseconds positionTimeLimit{10000};
}

// Uses the program's provider (LocationProvider::current()).
QCoro::Task<std::optional<GeoPosition>> currentPosition();
// `limit` is shortened only by tests.
QCoro::Task<std::optional<GeoPosition>>
currentPosition(LocationProvider &provider, std::chrono::milliseconds limit = location::positionTimeLimit);
