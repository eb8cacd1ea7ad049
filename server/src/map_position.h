// How the map shows a member's position: never the stored point, only an approximate one.
#pragma once

#include <string>

namespace tolami {

// Positions are shown on a grid of 0.01° cells (about 1.1 km north–south).
inline constexpr double kMapCellDegrees = 0.01;

struct MapPoint {
    double lat, lng;
};

// A stable point inside the member's 0.01° cell (rounded to 5 decimals): it differs from
// the stored point by less than one cell in each direction, under 1.6 km.
MapPoint approximatePosition(const std::string &memberId, double lat, double lng);

} // namespace tolami
