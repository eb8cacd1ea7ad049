#pragma once
// The location service through QtPositioning: GeoClue on Linux, the Windows location service on
// Windows.
//
// Qt 6.4 has no API to query or request a location permission, so the two permission steps map
// onto what a position source reports:
// - No source can be created (no positioning plugin, or the OS service is missing or switched
//   off): DeniedForever. Nothing the program asks can change that; the system settings can.
// - The source reports AccessError: the OS refused access (GeoClue's agent said no; on Windows
//   location access is off for desktop apps, whose consent is the permission). The query gives
//   Denied; the request creates a fresh source, which asks the OS again, and a refusal then is
//   DeniedForever for this run.
// - Otherwise: Undetermined. The OS decides when the position is requested; a refusal at that
//   moment arrives as an error of the request and yields no position.

#include "platform/location_provider.h"

class QtLocationProvider : public LocationProvider {
public:
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition(LocationAccuracy accuracy,
                                                            std::chrono::milliseconds limit) override;
};
