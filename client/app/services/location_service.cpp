#include "services/location_service.h"

#include <QObject>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

// The outcome of a provider's position request, shared with the request so that an answer
// that comes after the limit lands here harmlessly.
class Outcome : public QObject {
    Q_OBJECT
public:
    std::optional<GeoPosition> position;
    bool done = false;
Q_SIGNALS:
    void finished();
};

QCoro::Task<> collect(QCoro::Task<std::optional<GeoPosition>> request, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->position = co_await std::move(request);
    } catch (...) {
        outcome->position.reset();
    }
    outcome->done = true;
    Q_EMIT outcome->finished();
}

bool refused(LocationPermission p)
{
    return p == LocationPermission::Denied || p == LocationPermission::DeniedForever;
}

} // namespace

QCoro::Task<std::optional<GeoPosition>> currentPosition()
{
    return currentPosition(LocationProvider::current());
}

QCoro::Task<std::optional<GeoPosition>> currentPosition(LocationProvider &provider,
                                                        std::chrono::milliseconds limit)
{
    try {
        LocationPermission permission = co_await provider.checkPermission();
        if (permission == LocationPermission::Denied) permission = co_await provider.requestPermission();
        if (refused(permission)) co_return std::nullopt;

        // The limit holds whatever the provider does with it.
        const auto outcome = std::make_shared<Outcome>();
        collect(provider.currentPosition(LocationAccuracy::Low, limit), outcome);
        if (!outcome->done) co_await qCoro(outcome.get(), &Outcome::finished, limit);
        co_return outcome->done ? outcome->position : std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

#include "location_service.moc"
