/*
 * Checks that the demo seed gives the demo account a community it can use: discovery, matches,
 * conversations, groups with pictures, events, support tickets, blocks, reports and the map. The
 * seed runs once into a fresh server, and the test logs in with the configured demo password. It
 * then reads each area through the public API with that token, comparing counts against lower
 * bounds rather than exact numbers.
 */
#include "seed.h"
#include "test_support.h"

#include <set>

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Seed, DemoCommunityIsUsableFromTheDemoAccount)
{
    TestServer server;
    ASSERT_TRUE(seedDemo(server.app()));
    // A second seed on the same database returns false, so seeding happens only once.
    EXPECT_FALSE(seedDemo(server.app()));

    Api api(server);
    const Resp login = api.post("/v1/auth/login",
                                {{"email", "demo@tolami.app"}, {"password", server.app().cfg.demoPassword}});
    ASSERT_EQ(login.status, 200) << login.raw;
    api.token = login.data()["accessToken"];

    const Resp me = api.get("/v1/profile/me");
    // The avatar is fetched with a tokenless client, so it must be served without authentication.
    const Resp avatar = Api(server).get(me.data()["avatarUrl"]);
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.contentType, "image/png");

    const Resp deck = api.get("/v1/discover?limit=50");
    EXPECT_GE(deck.data()["items"].size(), 30u);
    std::set<std::string> cities;
    for (const auto &item : deck.data()["items"]) {
        cities.insert(item["city"].get<std::string>());
        EXPECT_GE(item["bio"].get<std::string>().size(), 20u);
        EXPECT_FALSE(item["interests"].empty());
    }
    // The first fifty cards must span at least ten cities, so the 25 km check below can prove that
    // the distance filter leaves members out.
    EXPECT_GE(cities.size(), 10u);
    // Near Kadıköy within 25 km: only İstanbul members.
    const Resp nearDeck = api.get("/v1/discover?latitude=40.99&longitude=29.03&maxDistanceKm=25");
    EXPECT_FALSE(nearDeck.data()["items"].empty());
    for (const auto &item : nearDeck.data()["items"])
        EXPECT_EQ(item["city"], "İstanbul");

    EXPECT_GE(api.get("/v1/matches").data().size(), 5u);
    const Resp convs = api.get("/v1/messages/conversations");
    int withHistory = 0;
    for (const auto &c : convs.data())
        if (!c["lastMessage"].is_null()) ++withHistory;
    EXPECT_GE(withHistory, 4);

    // A like back to a member who already liked the demo account matches at once.
    int matchedNow = 0;
    // This loop changes state: it likes every deck member. Any reply with matched true comes from
    // a member the seed already set to like the demo account.
    for (const auto &item : deck.data()["items"])
        if (api.post("/v1/matches", {{"userId", item["id"]}, {"decision", "LIKE"}}).data()["matched"] == true)
            ++matchedNow;
    EXPECT_GE(matchedNow, 1);
    // The community tab: groups with posts, some with pictures the server serves.
    const Resp groups = api.get("/v1/communities");
    ASSERT_GE(groups.data().size(), 5u);
    EXPECT_EQ(groups.data()[0]["joined"], true); // the composer posts into the first group
    int pictures = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const Resp posts =
            api.get("/v1/communities/" + groups.data()[i]["id"].get<std::string>() + "/posts?limit=20");
        EXPECT_GE(posts.data().size(), 3u) << groups.data()[i]["name"];
        for (const auto &p : posts.data())
            if (p["imageUrl"].is_string() && ++pictures == 1) {
                const Resp image = Api(server).get(p["imageUrl"]);
                EXPECT_EQ(image.status, 200);
                EXPECT_EQ(image.contentType, "image/png");
            }
    }
    EXPECT_GE(pictures, 5);

    // Upcoming events in several cities.
    const Resp events = api.get("/v1/events");
    std::set<std::string> eventCities;
    for (const auto &e : events.data()) {
        eventCities.insert(e["city"].get<std::string>());
        // parseIsoTime returns an optional, and value() throws if a startsAt cannot be parsed. The
        // server's own clock is the reference, so each event must lie in its future.
        EXPECT_GT(parseIsoTime(e["startsAt"].get<std::string>()).value(), server.app().clock.now());
    }
    EXPECT_GE(eventCities.size(), 5u);

    // Support tickets, one of them answered; one block with its report.
    const Resp tickets = api.get("/v1/support");
    ASSERT_EQ(tickets.data().size(), 2u);
    // The open ticket is listed first and the answered one second, and the answered one must carry
    // a non-empty reply.
    EXPECT_EQ(tickets.data()[0]["status"], "OPEN");
    EXPECT_EQ(tickets.data()[1]["status"], "ANSWERED");
    EXPECT_FALSE(tickets.data()[1]["reply"].get<std::string>().empty());
    EXPECT_EQ(api.get("/v1/safety/blocks").data().size(), 1u);
    EXPECT_EQ(api.get("/v1/safety/reports/mine").data().size(), 1u);

    // The map around the demo account, and around the map's first centre (Ankara).
    const double lat = me.data()["latitude"], lng = me.data()["longitude"];
    const Resp map = api.get("/v1/map/nearby?lat=" + std::to_string(lat) + "&lng=" + std::to_string(lng) +
                             "&radiusKm=50&limit=150");
    const json &near = map.data()["members"];
    ASSERT_GE(near.size(), 10u);
    // Members come back nearest first within the 50 km radius: the first lies under 5 km from the
    // demo account and the last beyond 25 km.
    EXPECT_LT(near.front()["distanceKm"].get<double>(), 5);
    EXPECT_GT(near.back()["distanceKm"].get<double>(), 25);
    for (const auto &m : near)
        EXPECT_NE(m["displayName"], "Umut Keskin"); // keeps the position off the map
    EXPECT_GE(map.data()["events"].size(), 3u);
    const Resp ankara = api.get("/v1/map/nearby?lat=39.9334&lng=32.8597&radiusKm=50&limit=150");
    EXPECT_GE(ankara.data()["members"].size(), 3u);
    EXPECT_GE(ankara.data()["events"].size(), 1u);

    // The second demo account uses the same configured demo password.
    EXPECT_EQ(Api(server)
                  .post("/v1/auth/login",
                        {{"email", "demo2@tolami.app"}, {"password", server.app().cfg.demoPassword}})
                  .status,
              200);
}

} // namespace
