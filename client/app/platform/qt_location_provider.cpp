#include "platform/qt_location_provider.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

// Creating a source is what makes the OS decide: GeoClue asks its agent when the client starts,
// and the Windows backend asks for location access when it is set up.
std::unique_ptr<QGeoPositionInfoSource> openSource()
{
    return std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createDefaultSource(nullptr));
}

LocationPermission permissionOf(const QGeoPositionInfoSource *source, LocationPermission whenRefused)
{
    if (!source) return LocationPermission::DeniedForever;
    if (source->error() == QGeoPositionInfoSource::AccessError) return whenRefused;
    return LocationPermission::Undetermined;
}

// The first answer of one position request: a position, or nothing after an error or time-out.
class PositionWait : public QObject {
    Q_OBJECT
public:
    std::optional<GeoPosition> position;
    bool done = false;

    void finish(std::optional<GeoPosition> p)
    {
        if (done) return;
        done = true;
        position = p;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

} // namespace

QCoro::Task<LocationPermission> QtLocationProvider::checkPermission()
{
    const auto source = openSource();
    co_return permissionOf(source.get(), LocationPermission::Denied);
}

QCoro::Task<LocationPermission> QtLocationProvider::requestPermission()
{
    // A fresh source asks the OS again; a refusal now stands until the system settings change.
    const auto source = openSource();
    co_return permissionOf(source.get(), LocationPermission::DeniedForever);
}

QCoro::Task<std::optional<GeoPosition>> QtLocationProvider::currentPosition(LocationAccuracy accuracy,
                                                                            std::chrono::milliseconds limit)
{
    const auto source = openSource();
    if (!source || source->error() == QGeoPositionInfoSource::AccessError) co_return std::nullopt;
    // Network and cell positioning is the low-accuracy kind; satellites only when asked for.
    source->setPreferredPositioningMethods(accuracy == LocationAccuracy::Low
                                               ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                               : QGeoPositionInfoSource::AllPositioningMethods);

    PositionWait wait;
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &wait,
                     [&wait](const QGeoPositionInfo &info) {
                         const QGeoCoordinate c = info.coordinate();
                         if (c.isValid())
                             wait.finish(GeoPosition{c.latitude(), c.longitude()});
                         else
                             wait.finish(std::nullopt);
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &wait,
                     [&wait](QGeoPositionInfoSource::Error) { wait.finish(std::nullopt); });

    // The source times the request out itself (UpdateTimeoutError); the own limit covers a
    // backend that never answers at all.
    source->requestUpdate(int(limit.count()));
    if (!wait.done) co_await qCoro(&wait, &PositionWait::finished, limit);
    source->stopUpdates();
    co_return wait.position;
}

#include "qt_location_provider.moc"
