/*
 * Tests the nearby-map endpoint and the approximatePosition function it uses for members. The
 * fixture places the requesting member and others at known distances, adds a hidden member, a
 * member with no position, blocks in both directions, and three events (two in known cities, one
 * in an unknown one). The tests then check that pins are ordered by distance, filtered by radius,
 * and capped by a single limit shared by members and events. They also check that member pins are
 * blurred but stable, and that bad query parameters are refused.
 */
#include "map_position.h"
#include "test_support.h"

#include <cmath>

using namespace tolami;
using namespace tolami::test;

namespace {

// Around Kadıköy, İstanbul.
constexpr double kLat = 40.9903, kLng = 29.0290;

// Sets a member's position and map visibility through the profile endpoint; visible defaults to
// true, so only the hidden member is placed with false.
void placeAt(Member &m, double lat, double lng, bool visible = true)
{
    const Resp r =
        m.api->patch("/v1/profile/me", {{"latitude", lat}, {"longitude", lng}, {"showMapLocation", visible}});
    ASSERT_EQ(r.status, 200) << r.raw;
}

// Keeps the ids in response order, so comparing with an expected vector checks both which pins
// came back and their order.
std::vector<std::string> idsOf(const json &list)
{
    std::vector<std::string> out;
    for (const auto &item : list)
        out.push_back(item["id"]);
    return out;
}

class MapNearby : public ::testing::Test {
protected:
    void SetUp() override
    {
        placeAt(me, kLat, kLng);
        placeAt(moda, 40.9800, 29.0260);    // about 1 km
        placeAt(sariyer, 41.1670, 29.0500); // about 20 km
        placeAt(gebze, 40.8028, 29.4307);   // about 40 km
        placeAt(ankara, 39.9030, 32.8600);  // about 350 km
        placeAt(hidden, 40.9850, 29.0300, false);
        placeAt(blocker, 40.9880, 29.0280);
        placeAt(blocked, 40.9890, 29.0250);
        ASSERT_EQ(blocker.api->post("/v1/safety/blocks", {{"userId", me.id}}).status, 201);
        ASSERT_EQ(me.api->post("/v1/safety/blocks", {{"userId", blocked.id}}).status, 201);
        // Events are created by me; EXPECT rather than ASSERT is used because ASSERT only works in
        // functions returning void, and this lambda returns the new id.
        const auto event = [&](const char *title, const char *city) {
            const Resp r = me.api->post(
                "/v1/events", {{"title", title}, {"city", city}, {"startsAt", "2030-05-01T16:00:00Z"}});
            EXPECT_EQ(r.status, 201) << r.raw;
            return r.data()["id"].get<std::string>();
        };
        istanbulEvent = event("Boğaz turu", "İstanbul"); // city centre, about 5 km
        ankaraEvent = event("Ankara buluşması", "Ankara");
        event("Yeri belirsiz buluşma", "Köyümüz"); // an unknown city has no position
    }

    Resp nearby(const std::string &query) { return me.api->get("/v1/map/nearby?" + query); }

    // The server must be declared before the members, since members are initialised in declaration
    // order and each makeMember call uses it.
    TestServer server;
    Member me = makeMember(server, "me@example.com", "Ben");
    Member moda = makeMember(server, "moda@example.com", "Moda");
    Member sariyer = makeMember(server, "sariyer@example.com", "Sarıyer");
    Member gebze = makeMember(server, "gebze@example.com", "Gebze");
    Member ankara = makeMember(server, "ankara@example.com", "Ankara");
    Member hidden = makeMember(server, "hidden@example.com", "Gizli");
    Member blocker = makeMember(server, "blocker@example.com", "Engelleyen");
    Member blocked = makeMember(server, "blocked@example.com", "Engellenen");
    // Never placed, so this member has no position and must not appear in any result.
    Member noPosition = makeMember(server, "nopos@example.com", "Konumsuz");
    std::string istanbulEvent, ankaraEvent;
};

TEST_F(MapNearby, NearestFirstWithinTheRadiusAndTheLimitOfAllPins)
{
    struct Case {
        const char *query;
        std::vector<std::string> members, events;
    };
    // The limit counts members and events together: with limit=2 the two nearest pins are Moda (1
    // km) and the İstanbul event (5 km), so Gebze stays out; with limit=1 only Moda is left.
    // Radius 10 drops Sarıyer at 20 km, and radius 500 with no limit brings in Ankara at 350 km.
    // The hidden, blocking, blocked and positionless members and the unknown-city event never
    // appear.
    const Case cases[] = {
        {"radiusKm=50&limit=150", {moda.id, sariyer.id, gebze.id}, {istanbulEvent}},
        {"radiusKm=10&limit=150", {moda.id}, {istanbulEvent}},
        {"radiusKm=50&limit=2", {moda.id}, {istanbulEvent}},
        {"radiusKm=50&limit=1", {moda.id}, {}},
        {"radiusKm=500", {moda.id, sariyer.id, gebze.id, ankara.id}, {istanbulEvent, ankaraEvent}},
    };
    for (const auto &c : cases) {
        const Resp r = nearby("lat=40.9903&lng=29.029&" + std::string(c.query));
        ASSERT_EQ(r.status, 200) << c.query << r.raw;
        EXPECT_EQ(idsOf(r.data()["members"]), c.members) << c.query;
        EXPECT_EQ(idsOf(r.data()["events"]), c.events) << c.query;
    }

    const Resp r = nearby("lat=40.9903&lng=29.029&radiusKm=50&limit=150");
    const json &first = r.data()["members"][0];
    EXPECT_EQ(first["displayName"], "Moda");
    EXPECT_TRUE(first["avatarUrl"].is_null());
    const json &event = r.data()["events"][0];
    EXPECT_EQ(event["title"], "Boğaz turu");
    EXPECT_EQ(event["city"], "İstanbul");
    // The start time comes back with milliseconds added to the submitted value.
    EXPECT_EQ(event["startsAt"], "2030-05-01T16:00:00.000Z");
    EXPECT_EQ(event["attendeeCount"], 1);
    // Unlike member pins, the event's latitude is the exact city centre, and its distance is
    // measured from the query point to 41.0082, 28.9784.
    EXPECT_NEAR(event["latitude"].get<double>(), 41.0082, 1e-9); // events are public places: exact
    EXPECT_NEAR(event["distanceKm"].get<double>(), haversineKm(kLat, kLng, 41.0082, 28.9784), 0.051);

    // The blocker does not see the member who blocked them either.
    const Resp theirs = blocker.api->get("/v1/map/nearby?lat=40.9903&lng=29.029");
    for (const auto &m : theirs.data()["members"])
        EXPECT_NE(m["id"], me.id);
}

TEST_F(MapNearby, MembersAreShownAtAStableApproximatePosition)
{
    // Moda is the nearest member, so it is the first entry.
    const Resp r = nearby("lat=40.9903&lng=29.029&radiusKm=50");
    const json &m = r.data()["members"][0];
    ASSERT_EQ(m["id"], moda.id);
    const double lat = m["latitude"], lng = m["longitude"];
    // The shown point must not be Moda's stored coordinates, yet must lie within 1.6 km of them.
    EXPECT_FALSE(lat == 40.98 && lng == 29.026);
    EXPECT_LT(haversineKm(lat, lng, 40.98, 29.026), 1.6);
    // The distance is the shown point's, so it gives away no more than the point.
    EXPECT_NEAR(m["distanceKm"].get<double>(), haversineKm(kLat, kLng, lat, lng), 0.051);
    // A different query centre and radius must give Moda the same shown point, so the blur does
    // not depend on who asks or from where. The check runs only if Moda is in that list.
    const json again = nearby("lat=41.5&lng=29.5&radiusKm=200").data()["members"];
    for (const auto &x : again)
        if (x["id"] == moda.id) {
            EXPECT_EQ(x["latitude"], lat);
            EXPECT_EQ(x["longitude"], lng);
        }
}

// Points include the origin, both hemispheres, the extreme corners, and a point just below zero on
// both axes, where floor rounds toward minus infinity.
TEST(MapPosition, StaysInsideTheBoundEverywhere)
{
    const std::pair<double, double> points[] = {
        {0, 0},      {40.9800, 29.0260}, {-33.8688, 151.2093}, {89.9999, 179.9999},
        {-90, -180}, {-0.0001, -0.0001}};
    for (const auto &[lat, lng] : points) {
        const MapPoint a = approximatePosition("usr_a", lat, lng);
        EXPECT_LE(std::fabs(a.lat - lat), kMapCellDegrees + 1e-5) << lat << ',' << lng;
        EXPECT_LT(haversineKm(lat, lng, a.lat, a.lng), 1.6) << lat << ',' << lng;
        // Longitude must end up in the half-open range [-180, 180), so 180 itself is never
        // produced.
        EXPECT_TRUE(a.lat >= -90 && a.lat <= 90 && a.lng >= -180 && a.lng < 180) << a.lat << ',' << a.lng;
        const MapPoint again = approximatePosition("usr_a", lat, lng);
        EXPECT_TRUE(a.lat == again.lat && a.lng == again.lng);
        // Moving inside the cell does not move the pin; another member of the cell has another pin.
        const auto centre = [](double v) {
            return std::floor(v / kMapCellDegrees) * kMapCellDegrees + kMapCellDegrees / 2;
        };
        const MapPoint moved = approximatePosition("usr_a", centre(lat), centre(lng));
        EXPECT_TRUE(a.lat == moved.lat && a.lng == moved.lng) << lat << ',' << lng;
        const MapPoint other = approximatePosition("usr_b", lat, lng);
        // The same place with another member id must give a different pin, so the offset inside
        // the cell depends on the id.
        EXPECT_FALSE(a.lat == other.lat && a.lng == other.lng);
    }
}

TEST(MapNearbyQuery, BadParametersAreRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    // Refused: a missing coordinate, non-numeric or empty values, latitude beyond ±90, longitude
    // beyond ±180, NaN, radiusKm 0 or 501, a non-numeric radius, and a limit of 0, 201 or one that
    // is not an integer.
    for (const char *q :
         {"lng=29", "lat=41", "lat=abc&lng=29", "lat=&lng=29", "lat=91&lng=29", "lat=-90.5&lng=29",
          "lat=41&lng=180.1", "lat=41&lng=-181", "lat=nan&lng=29", "lat=41&lng=29&radiusKm=0",
          "lat=41&lng=29&radiusKm=501", "lat=41&lng=29&radiusKm=x", "lat=41&lng=29&limit=0",
          "lat=41&lng=29&limit=201", "lat=41&lng=29&limit=1.5"}) {
        const Resp r = a.api->get(std::string("/v1/map/nearby?") + q);
        EXPECT_EQ(r.status, 400) << q;
        EXPECT_FALSE(r.message().empty()) << q;
    }
    // The exact bounds lat=-90 and lng=180 are accepted in a query, along with the smallest radius
    // and limit.
    EXPECT_EQ(a.api->get("/v1/map/nearby?lat=-90&lng=180&radiusKm=1&limit=1").status, 200);
    // An Api with no token gets 401 rather than 400.
    EXPECT_EQ(Api(server).get("/v1/map/nearby?lat=41&lng=29").status, 401);
}

} // namespace
