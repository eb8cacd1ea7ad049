#include "seed.h"
#include "test_support.h"

#include <set>

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Seed, DemoCommunityIsUsableFromTheDemoAccount) {
    TestServer server;
    ASSERT_TRUE(seedDemo(server.app()));
    EXPECT_FALSE(seedDemo(server.app()));

    Api api(server);
    const Resp login = api.post("/v1/auth/login",
                                {{"email", "demo@tolami.app"}, {"password", server.app().cfg.demoPassword}});
    ASSERT_EQ(login.status, 200) << login.raw;
    api.token = login.data()["accessToken"];

    const Resp me = api.get("/v1/profile/me");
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
    EXPECT_GE(cities.size(), 10u);
    // Near Kadıköy within 25 km: only İstanbul members.
    const Resp near = api.get("/v1/discover?latitude=40.99&longitude=29.03&maxDistanceKm=25");
    EXPECT_FALSE(near.data()["items"].empty());
    for (const auto &item : near.data()["items"])
        EXPECT_EQ(item["city"], "İstanbul");

    EXPECT_GE(api.get("/v1/matches").data().size(), 5u);
    const Resp convs = api.get("/v1/messages/conversations");
    int withHistory = 0;
    for (const auto &c : convs.data())
        if (!c["lastMessage"].is_null()) ++withHistory;
    EXPECT_GE(withHistory, 4);

    // A like back to a member who already liked the demo account matches at once.
    int matchedNow = 0;
    for (const auto &item : deck.data()["items"])
        if (api.post("/v1/matches", {{"userId", item["id"]}, {"decision", "LIKE"}}).data()["matched"] == true)
            ++matchedNow;
    EXPECT_GE(matchedNow, 1);
    EXPECT_EQ(Api(server)
                  .post("/v1/auth/login",
                        {{"email", "demo2@tolami.app"}, {"password", server.app().cfg.demoPassword}})
                  .status,
              200);
}

} // namespace
