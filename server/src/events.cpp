// Events: listing with attendance, creating, joining and leaving. An event is
// placed at its city's centre so that the map can show it.
#include "events.h"
#include "json_columns.h"

#include "http.h"

#include <optional>
#include <utility>

namespace tolami {

namespace {

// A city name with its centre as latitude and longitude in degrees.
struct CityCentre {
    const char *name;
    double lat, lng;
};

// Names are compared exactly as stored, so "Istanbul" without the dotted İ finds no centre.
constexpr CityCentre kCities[] = {
    {"İstanbul", 41.0082, 28.9784}, {"Ankara", 39.9334, 32.8597},     {"İzmir", 38.4237, 27.1428},
    {"Bursa", 40.1885, 29.0610},    {"Antalya", 36.8969, 30.7133},    {"Adana", 37.0000, 35.3213},
    {"Konya", 37.8746, 32.4932},    {"Gaziantep", 37.0662, 37.3833},  {"Eskişehir", 39.7767, 30.5206},
    {"Trabzon", 41.0027, 39.7168},  {"Kayseri", 38.7312, 35.4787},    {"Mersin", 36.8121, 34.6415},
    {"Samsun", 41.2928, 36.3313},   {"Diyarbakır", 37.9144, 40.2306}, {"Muğla", 37.2153, 28.3636},
};

} // namespace

// Linear scan of the table. An unknown city yields nullopt, and the event is then stored with NULL
// coordinates.
std::optional<std::pair<double, double>> cityCentre(const std::string &city)
{
    for (const auto &c : kCities)
        if (city == c.name) return std::make_pair(c.lat, c.lng);
    return std::nullopt;
}

// 12 × 3600 × 1000 = 43,200,000 ms. The LL keeps the product 64-bit, so an event that started 11
// hours ago is still listed.
Millis eventsListedFrom(const App &app) { return app.clock.now() - 12 * 3600 * 1000LL; }

namespace {

// Builds one event as seen by me: attendeeCount counts every attendee, joined tells whether me is
// one. The numbered ?1/?2 let id and me bind in order, although me appears first in the SQL. A
// missing id gives JSON null.
json eventJson(Db &db, const std::string &id, const std::string &me)
{
    auto s = db.q("SELECT id, title, city, starts_at, latitude, longitude, created_at, "
                  "(SELECT count(*) FROM event_attendees a WHERE a.event_id = e.id), "
                  "EXISTS (SELECT 1 FROM event_attendees a WHERE a.event_id = e.id AND a.user_id = ?2) "
                  "FROM events e WHERE id = ?1",
                  id, me);
    if (!s.step()) return nullptr;
    return json{{"id", s.text(0)},
                {"title", s.text(1)},
                {"city", textOrNull(s, 2)},
                {"startsAt", timeOrNull(s, 3)},
                {"latitude", numberOrNull(s, 4)},
                {"longitude", numberOrNull(s, 5)},
                {"createdAt", isoTime(s.i64(6))},
                {"attendeeCount", s.i64(7)},
                {"joined", s.i64(8) != 0}};
}

void requireEvent(Db &db, const std::string &id)
{
    auto s = db.q("SELECT 1 FROM events WHERE id = ?", id);
    if (!s.step()) throw ApiError(404, "Etkinlik bulunamadı.");
}

} // namespace

void registerEventRoutes(Router &r)
{
    r.get("/v1/events", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        // Upcoming events by start time, then the undated ones, newest first.
        auto s = db.q("SELECT id FROM events WHERE starts_at IS NULL OR starts_at >= ? "
                      "ORDER BY starts_at IS NULL, starts_at, created_at DESC, id LIMIT 200",
                      eventsListedFrom(c.app));
        std::vector<std::string> ids;
        while (s.step())
            ids.push_back(s.text(0));
        json items = json::array();
        // Each id is looked up again through eventJson, so every item has the same shape as the
        // create and join replies.
        for (const auto &id : ids)
            items.push_back(eventJson(db, id, c.userId));
        c.ok(items);
    });

    r.post("/v1/events", [](Ctx &c) {
        const json &b = c.body();
        const std::string title =
            checkedText(reqString(b, "title"), 2, 120, "Etkinlik başlığı en az 2 karakter olmalı.",
                        "Etkinlik başlığı en fazla 120 karakter olabilir.");
        std::optional<std::string> city;
        // A blank city counts as absent. After that the minimum of 1 cannot fail, so the empty
        // too-short message is never shown.
        if (auto v = optString(b, "city"); v && !trim(*v).empty())
            city = checkedText(*v, 1, 80, "", "Şehir en fazla 80 karakter olabilir.");
        // All body checks finish before the Tx takes the database lock.
        const auto startsAt = parseIsoTime(reqString(b, "startsAt"));
        if (!startsAt) throw ApiError(400, "\"startsAt\" geçerli bir zaman değil.");
        // Only cities in kCities get coordinates, and all others store NULL latitude and
        // longitude.
        const auto centre = city ? cityCentre(*city) : std::nullopt;
        Tx tx(c.app.db);
        auto &db = tx.db();
        const std::string id = newId("evt_");
        db.q("INSERT INTO events(id, title, city, starts_at, latitude, longitude, creator_id, created_at) "
             "VALUES (?,?,?,?,?,?,?,?)",
             id, title, city, *startsAt, centre ? std::optional(centre->first) : std::nullopt,
             centre ? std::optional(centre->second) : std::nullopt, c.userId, c.app.clock.now())
            .run();
        // The creator attends automatically, so the reply shows attendeeCount 1 and joined true.
        db.q("INSERT INTO event_attendees(event_id, user_id) VALUES (?,?)", id, c.userId).run();
        json out = eventJson(db, id, c.userId);
        tx.commit();
        c.ok(out, 201);
    });

    // Joining and leaving answer with the event as the member now sees it.
    const auto attend = [](Ctx &c, const char *sql) {
        const std::string id = c.param(1);
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireEvent(db, id);
        db.q(sql, id, c.userId).run();
        json out = eventJson(db, id, c.userId);
        tx.commit();
        c.ok(out);
    };
    r.post("/v1/events/([^/]+)/join", [attend](Ctx &c) {
        attend(c, "INSERT OR IGNORE INTO event_attendees(event_id, user_id) VALUES (?,?)");
    });
    r.del("/v1/events/([^/]+)/join", [attend](Ctx &c) {
        attend(c, "DELETE FROM event_attendees WHERE event_id = ? AND user_id = ?");
    });
}

} // namespace tolami
