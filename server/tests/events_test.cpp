/*
 * Tests events: creation with an ISO start time and a city-derived position, listing soonest first
 * with attendee counts, joining and leaving, and dropping events whose start lies well in the
 * past. Bad bodies, unknown ids and requests without a token are refused. Times are set relative
 * to the app's test clock.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Events, CreateJoinLeaveWithCountsAndCityPosition)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Resp r = a.api->post(
        "/v1/events", {{"title", "Caz gecesi"}, {"city", "İzmir"}, {"startsAt", "2030-05-01T16:00:00.000Z"}});
    ASSERT_EQ(r.status, 201) << r.raw;
    const std::string id = r.data()["id"];
    EXPECT_EQ(r.data()["startsAt"], "2030-05-01T16:00:00.000Z");
    // The request gave no coordinates, so the latitude near 38.42 comes from the city alone.
    EXPECT_NEAR(r.data()["latitude"].get<double>(), 38.42, 0.01);
    // A start time without milliseconds is also accepted.
    ASSERT_EQ(a.api->post("/v1/events", {{"title", "Yürüyüş"}, {"startsAt", "2030-04-01T16:00:00Z"}}).status,
              201);

    r = b.api->get("/v1/events");
    ASSERT_EQ(r.data().size(), 2u);
    // Without a city, both city and latitude are null.
    EXPECT_EQ(r.data()[0]["title"], "Yürüyüş"); // sooner first
    EXPECT_EQ(r.data()[0]["city"], nullptr);
    EXPECT_EQ(r.data()[0]["latitude"], nullptr);
    EXPECT_EQ(r.data()[1]["attendeeCount"], 1);
    EXPECT_EQ(r.data()[1]["joined"], false);

    const std::string join = "/v1/events/" + id + "/join";
    ASSERT_EQ(b.api->post(join).status, 200);
    // Joining twice keeps the count at 2. Sending DELETE to the same path leaves the event and
    // lowers the count.
    r = b.api->post(join);
    EXPECT_EQ(r.data()["attendeeCount"], 2);
    EXPECT_EQ(r.data()["joined"], true);
    EXPECT_EQ(a.api->get("/v1/events").data()[1]["attendeeCount"], 2);
    r = b.api->del(join);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["attendeeCount"], 1);
    EXPECT_EQ(r.data()["joined"], false);
}

TEST(Events, OnlyEventsNotLongOverAreListed)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    // Start times are offsets from the app clock's now, so the listing cutoff is measured against
    // that clock.
    const Millis now = server.app().clock.now();
    const auto create = [&](const char *title, Millis startsAt) {
        const Resp r = a.api->post("/v1/events",
                                   {{"title", title}, {"city", "Ankara"}, {"startsAt", isoTime(startsAt)}});
        EXPECT_EQ(r.status, 201) << r.raw;
    };
    // An event that began 13 hours ago is left out, while one that began an hour ago is still
    // listed.
    create("Dün akşam", now - 13 * 3600 * 1000LL);
    create("Bu akşam", now - 3600 * 1000LL); // begun, but its evening is not over
    create("Yarın", now + 24 * 3600 * 1000LL);
    const Resp r = a.api->get("/v1/events");
    ASSERT_EQ(r.data().size(), 2u);
    EXPECT_EQ(r.data()[0]["title"], "Bu akşam");
    EXPECT_EQ(r.data()[1]["title"], "Yarın");
    // The map query near Ankara returns the same two events the list shows.
    const Resp map = a.api->get("/v1/map/nearby?lat=39.93&lng=32.86");
    EXPECT_EQ(map.data()["events"].size(), 2u);
}

TEST(Events, BadInputIsRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    // Refused in turn: a missing title, a missing startsAt, an unparsable startsAt, a non-string
    // title, and a blank title.
    for (const json &bad : {json{{"startsAt", "2030-05-01T16:00:00Z"}}, json{{"title", "Caz"}},
                            json{{"title", "Caz"}, {"startsAt", "yarın"}},
                            json{{"title", 4}, {"startsAt", "2030-05-01T16:00:00Z"}},
                            json{{"title", " "}, {"startsAt", "2030-05-01T16:00:00Z"}}}) {
        const Resp r = a.api->post("/v1/events", bad);
        EXPECT_EQ(r.status, 400) << bad.dump();
        EXPECT_FALSE(r.message().empty());
    }
    // Joining or leaving an unknown event answers 404.
    EXPECT_EQ(a.api->post("/v1/events/evt_yok/join").status, 404);
    EXPECT_EQ(a.api->del("/v1/events/evt_yok/join").status, 404);
    EXPECT_EQ(Api(server).get("/v1/events").status, 401);
}

} // namespace
