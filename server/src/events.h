// Facts about events that other areas (the map, the demo data) share.
#pragma once

#include "app.h"

#include <optional>
#include <string>
#include <utility>

namespace tolami {

// The centre of a known city as (latitude, longitude).
std::optional<std::pair<double, double>> cityCentre(const std::string &city);

// Events that started before this moment are over and no longer listed. An evening
// event stays listed through its night, so one created for tonight after it began is seen.
Millis eventsListedFrom(const App &app);

} // namespace tolami
