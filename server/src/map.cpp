// The map: members who show their position, at an approximate point, and upcoming
// events at their city's centre, nearest first around a point.
#include "events.h"
#include "json_columns.h"
#include "http.h"
#include "map_position.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolami {

namespace {

double queryNumber(Ctx &c, const char *key, std::optional<double> fallback, double min, double max)
{
    const auto v = c.query(key);
    const std::string range = " " + std::to_string(static_cast<long>(min)) + " ile " +
                              std::to_string(static_cast<long>(max)) + " arasında olmalı.";
    if (!v) {
        if (fallback) return *fallback;
        throw ApiError(400, std::string("\"") + key + "\" parametresi gerekli.");
    }
    double out = 0;
    const auto *end = v->data() + v->size();
    const auto [ptr, ec] = std::from_chars(v->data(), end, out);
    if (v->empty() || ec != std::errc() || ptr != end || !std::isfinite(out))
        throw ApiError(400, std::string("\"") + key + "\" bir sayı olmalı.");
    if (out < min || out > max) throw ApiError(400, std::string("\"") + key + "\"" + range);
    return out;
}

double tenths(double km) { return std::round(km * 10) / 10; }

struct Found {
    bool member;
    double distance;
    std::string id;
    json item;
};

} // namespace

MapPoint approximatePosition(const std::string &memberId, double lat, double lng)
{
    // The member's grid cell, then a point inside it that depends only on the member's
    // id: pins of one cell do not pile up, and a moving member does not leak the exact
    // position through a moving pin; what can be learnt is the cell.
    const std::string h = sha256Hex(memberId);
    const auto fraction = [&](std::size_t at) {
        return static_cast<double>(std::stoul(h.substr(at, 8), nullptr, 16)) / 4294967296.0;
    };
    const double cellLat = std::floor(lat / kMapCellDegrees) * kMapCellDegrees;
    const double cellLng = std::floor(lng / kMapCellDegrees) * kMapCellDegrees;
    double outLat = cellLat + fraction(0) * kMapCellDegrees;
    double outLng = cellLng + fraction(8) * kMapCellDegrees;
    outLat = std::clamp(outLat, -90.0, 90.0);
    if (outLng >= 180) outLng -= 360;
    // Five decimals (about a metre) are plenty for a point that is only approximate.
    return {std::round(outLat * 1e5) / 1e5, std::round(outLng * 1e5) / 1e5};
}

void registerMapRoutes(Router &r)
{
    r.get("/v1/map/nearby", [](Ctx &c) {
        const double lat = queryNumber(c, "lat", std::nullopt, -90, 90);
        const double lng = queryNumber(c, "lng", std::nullopt, -180, 180);
        const double radius = queryNumber(c, "radiusKm", 50, 1, 500);
        const double limitValue = queryNumber(c, "limit", 100, 1, 200);
        if (limitValue != std::floor(limitValue))
            throw ApiError(400, "\"limit\" 1 ile 200 arasında bir tam sayı olmalı.");
        const auto limit = static_cast<std::size_t>(limitValue);

        Tx tx(c.app.db);
        auto &db = tx.db();
        std::vector<Found> found;
        auto m =
            db.q("SELECT u.id, u.display_name, u.avatar_url, u.latitude, u.longitude, u.city, u.district, "
                 "u.country FROM users u WHERE u.id <> ?1 AND u.email_verified = 1 "
                 "AND u.show_map_location = 1 AND u.latitude IS NOT NULL AND u.longitude IS NOT NULL "
                 "AND NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.blocker_id = ?1 AND b.blocked_id = u.id) "
                 "  OR (b.blocker_id = u.id AND b.blocked_id = ?1))",
                 c.userId);
        while (m.step()) {
            const std::string id = m.text(0);
            // Distance and radius use the shown point only, so that neither reveals more than it.
            const MapPoint p = approximatePosition(id, m.f64(3), m.f64(4));
            const double d = haversineKm(lat, lng, p.lat, p.lng);
            if (d > radius) continue;
            found.push_back({true, d, id,
                             json{{"id", id},
                                  {"displayName", m.text(1)},
                                  {"avatarUrl", textOrNull(m, 2)},
                                  {"latitude", p.lat},
                                  {"longitude", p.lng},
                                  {"distanceKm", tenths(d)},
                                  {"city", textOrNull(m, 5)},
                                  {"district", textOrNull(m, 6)},
                                  {"country", textOrNull(m, 7)}}});
        }
        auto e = db.q("SELECT e.id, e.title, e.latitude, e.longitude, e.city, e.starts_at, "
                      "(SELECT count(*) FROM event_attendees a WHERE a.event_id = e.id) FROM events e "
                      "WHERE e.latitude IS NOT NULL AND e.longitude IS NOT NULL "
                      "AND (e.starts_at IS NULL OR e.starts_at >= ?)",
                      eventsListedFrom(c.app));
        while (e.step()) {
            const double d = haversineKm(lat, lng, e.f64(2), e.f64(3));
            if (d > radius) continue;
            found.push_back({false, d, e.text(0),
                             json{{"id", e.text(0)},
                                  {"title", e.text(1)},
                                  {"latitude", e.f64(2)},
                                  {"longitude", e.f64(3)},
                                  {"distanceKm", tenths(d)},
                                  {"city", textOrNull(e, 4)},
                                  {"startsAt", timeOrNull(e, 5)},
                                  {"attendeeCount", e.i64(6)}}});
        }
        tx.commit();

        // The limit bounds the pins on the map: the nearest of both kinds together.
        std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
            return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
        });
        if (found.size() > limit) found.resize(limit);
        json members = json::array(), events = json::array();
        for (auto &f : found)
            (f.member ? members : events).push_back(std::move(f.item));
        c.ok(json{{"members", std::move(members)}, {"events", std::move(events)}});
    });
}

} // namespace tolami
