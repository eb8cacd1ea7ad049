/*
 * Tests the discovery deck and swiping. deckIds reads one page of up to 20 deck items and returns
 * their ids in order, and place sets a member's country, city and coordinates through a profile
 * patch. Some tests write rows straight into the blocks, events and event_attendees tables inside
 * a Tx to set up state. The matching tests cover mutual likes creating a match and conversation,
 * validation of swipes, and undoing the last swipe.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

// query is appended after limit=20, so it must begin with an ampersand.
std::vector<std::string> deckIds(Member &m, const std::string &query = "") {
    const Resp r = m.api->get("/v1/discover?limit=20" + query);
    EXPECT_EQ(r.status, 200) << r.raw;
    std::vector<std::string> ids;
    for (const auto &item : r.data()["items"])
        ids.push_back(item["id"]);
    return ids;
}

// An ASSERT inside a void helper returns only from place; the calling test carries on.
void place(Member &m, const char *city, double lat, double lon) {
    ASSERT_EQ(m.api
                  ->patch("/v1/profile/me",
                          {{"country", "Türkiye"}, {"city", city}, {"latitude", lat}, {"longitude", lon}})
                  .status,
              200);
}

TEST(Discover, DeckLeavesOutSelfSwipedBlockedAndUnverified) {
    TestServer server;
    Member me = makeMember(server, "ben@example.com");
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Member c = makeMember(server, "c@example.com", "Cem");
    Member d = makeMember(server, "d@example.com", "Defne");
    ASSERT_EQ(Api(server).post("/v1/auth/register", registerBody("unverified@example.com")).status, 201);

    // The unverified registration is not counted: the four ids are the four other verified
    // members.
    EXPECT_EQ(deckIds(me).size(), 4u);
    ASSERT_EQ(me.api->post("/v1/matches", {{"userId", a.id}, {"decision", "PASS"}}).status, 200);
    {
        // One block row is written in each direction. They are committed together so the requests
        // below see both.
        Tx tx(server.app().db);
        tx->q("INSERT INTO blocks(blocker_id, blocked_id, created_at) VALUES (?,?,0)", me.id, b.id).run();
        tx->q("INSERT INTO blocks(blocker_id, blocked_id, created_at) VALUES (?,?,0)", c.id, me.id).run();
        tx.commit();
    }
    // Passing removes a, and blocking in either direction removes b and c, leaving only d.
    EXPECT_EQ(deckIds(me), std::vector<std::string>{d.id});
    // Liking a member blocked in either direction answers 404, as if the user did not exist.
    EXPECT_EQ(me.api->post("/v1/matches", {{"userId", b.id}, {"decision", "LIKE"}}).status, 404);
    EXPECT_EQ(me.api->post("/v1/matches", {{"userId", c.id}, {"decision", "LIKE"}}).status, 404);
}

TEST(Discover, FiltersByPlaceAndGreatCircleDistance) {
    TestServer server;
    Member me = makeMember(server, "ben@example.com");
    Member kadikoy = makeMember(server, "k@example.com", "Kadıköylü");
    Member besiktas = makeMember(server, "b@example.com", "Beşiktaşlı");
    Member izmir = makeMember(server, "i@example.com", "İzmirli");
    Member nowhere = makeMember(server, "n@example.com", "Konumsuz");
    place(kadikoy, "İstanbul", 40.9900, 29.0290);
    place(besiktas, "İstanbul", 41.0430, 29.0070);
    place(izmir, "İzmir", 38.4237, 27.1428);

    // From Üsküdar: Kadıköy is about 5 km away, Beşiktaş about 4; İzmir some 330 km.
    const std::string origin = "&latitude=41.0260&longitude=29.0150";
    // Results come nearest first. Beşiktaş is about 0.017° of latitude and 0.008° of longitude
    // from the origin, roughly 2 km. Kadıköy is 0.036° and 0.014° away, roughly 4.2 km, so a 4 km
    // limit keeps only Beşiktaş.
    EXPECT_EQ(deckIds(me, origin + "&maxDistanceKm=25"), (std::vector<std::string>{besiktas.id, kadikoy.id}));
    EXPECT_EQ(deckIds(me, origin + "&maxDistanceKm=4"), std::vector<std::string>{besiktas.id});
    // A member without a position is left out once a distance applies.
    const auto far = deckIds(me, origin + "&maxDistanceKm=500");
    // With a 500 km limit, the three placed members come back and the member with no position is
    // dropped.
    EXPECT_EQ(far.size(), 3u);
    EXPECT_EQ(std::count(far.begin(), far.end(), nowhere.id), 0);
    // City and country values are percent-encoded UTF-8 and filter without any distance.
    EXPECT_EQ(deckIds(me, "&city=%C4%B0zmir"), std::vector<std::string>{izmir.id});
    EXPECT_EQ(deckIds(me, "&country=T%C3%BCrkiye&city=%C4%B0stanbul").size(), 2u);
    EXPECT_EQ(deckIds(me).size(), 4u);

    const Resp r = me.api->get("/v1/discover?limit=1");
    EXPECT_EQ(r.data()["items"].size(), 1u);
    // Refused in turn: a zero limit, a non-numeric limit, a latitude without a longitude, a
    // non-numeric latitude, and a zero distance.
    for (const char *bad : {"limit=0", "limit=abc", "latitude=41", "latitude=x&longitude=2",
                            "maxDistanceKm=0&latitude=1&longitude=1"})
        EXPECT_EQ(me.api->get(std::string("/v1/discover?") + bad).status, 400) << bad;
}

TEST(Discover, ItemsCarrySharedInterestsEventsAndReferral) {
    TestServer server;
    Member me = makeMember(server, "ben@example.com");
    const std::string invite = me.api->get("/v1/profile/me").data()["inviteCode"];
    json reg = registerBody("davetli@example.com", "Davetli");
    // Registering through the inviting member's code is what makes the other member's item report
    // referred true.
    reg["inviteCode"] = invite;
    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/register", reg).status, 201);
    const Resp v = api.post("/v1/auth/verify-email", {{"email", "davetli@example.com"},
                                                      {"code", lastCode(server, "davetli@example.com")}});
    api.token = v.data()["accessToken"];
    const std::string otherId = v.data()["user"]["id"];
    ASSERT_EQ(me.api->patch("/v1/profile/me", {{"interests", {"Saz", "Kamp", "Sinema"}}}).status, 200);
    ASSERT_EQ(api.patch("/v1/profile/me", {{"interests", {"Kamp", "Yoga", "Saz"}}}).status, 200);
    {
        Tx tx(server.app().db);
        tx->q("INSERT INTO events(id, title, created_at) VALUES ('e1','Konser',0),('e2','Yürüyüş',0)").run();
        // ?1 and ?2 are numbered parameters, each used twice, so both members attend both events
        // and sharedEvents comes out as 2.
        tx->q("INSERT INTO event_attendees(event_id, user_id) VALUES ('e1',?1),('e1',?2),('e2',?1),('e2',?2)",
              me.id, otherId)
            .run();
        tx.commit();
    }
    const Resp r = me.api->get("/v1/discover");
    ASSERT_EQ(r.data()["items"].size(), 1u);
    const json &item = r.data()["items"][0];
    EXPECT_EQ(item["id"], otherId);
    EXPECT_EQ(item["displayName"], "Davetli");
    // interests keeps the other member's own order, while sharedInterests holds only the two
    // interests both members chose.
    EXPECT_EQ(item["interests"], json({"Kamp", "Yoga", "Saz"}));
    EXPECT_EQ(item["sharedInterests"], json({"Kamp", "Saz"}));
    EXPECT_EQ(item["sharedEvents"], 2);
    EXPECT_EQ(item["referred"], true);
    EXPECT_TRUE(item["photos"].is_array());
    EXPECT_EQ(item["avatarUrl"], nullptr);
}

TEST(Matches, MutualLikeCreatesTheMatchAndItsConversation) {
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Member shortBio = makeMember(server, "s@example.com", "Kısa", "Merhaba!");

    // A member whose bio is only the short text it was created with is refused a LIKE with a
    // message about completing the profile, yet a PASS is allowed.
    Resp r = shortBio.api->post("/v1/matches", {{"userId", a.id}, {"decision", "LIKE"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.message().find("Complete your profile"), std::string::npos);
    EXPECT_EQ(shortBio.api->post("/v1/matches", {{"userId", a.id}, {"decision", "PASS"}}).status, 200);

    // A one-sided like does not match and adds nothing to the other member's matches. The
    // reciprocal like reports matched together with the new conversation id.
    r = a.api->post("/v1/matches", {{"userId", b.id}, {"decision", "LIKE"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["matched"], false);
    EXPECT_TRUE(b.api->get("/v1/matches").data().empty());
    r = b.api->post("/v1/matches", {{"userId", a.id}, {"decision", "LIKE"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["matched"], true);
    const std::string conv = r.data()["conversationId"];
    EXPECT_FALSE(conv.empty());

    // Both sides list one match showing the other user's public fields and the same conversation
    // id.
    for (Member *m : {&a, &b}) {
        const Resp list = m->api->get("/v1/matches");
        ASSERT_EQ(list.data().size(), 1u);
        const json &user = list.data()[0]["user"];
        EXPECT_EQ(user["id"], m == &a ? b.id : a.id);
        EXPECT_EQ(user["displayName"], m == &a ? "Bora" : "Ada");
        EXPECT_EQ(user["bio"], kBio);
        EXPECT_TRUE(user.contains("city"));
        EXPECT_EQ(list.data()[0]["conversationId"], conv);
    }
    // The chat is the same one that create-or-get answers.
    r = a.api->post("/v1/messages/conversations", {{"participantIds", {b.id}}});
    // 200 rather than 201 shows that the existing conversation was returned, not a new one.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["id"], conv);

    // Refused in turn: liking again (409), liking oneself (400), an unknown user (404), an unknown
    // decision (400), and a missing userId (400).
    const std::pair<json, int> bad[] = {
        {{{"userId", b.id}, {"decision", "LIKE"}}, 409},
        {{{"userId", a.id}, {"decision", "LIKE"}}, 400},
        {{{"userId", "usr_yok"}, {"decision", "LIKE"}}, 404},
        {{{"userId", b.id}, {"decision", "SUPERLIKE"}}, 400},
        {{{"decision", "LIKE"}}, 400},
    };
    for (const auto &[body, status] : bad)
        EXPECT_EQ(a.api->post("/v1/matches", body).status, status) << body.dump();
}

TEST(Matches, UndoRevertsTheLastSwipeAndTheMatchItMade) {
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Member c = makeMember(server, "c@example.com", "Cem");
    // Undo with no swipes yet answers 404.
    EXPECT_EQ(a.api->del("/v1/matches/swipes/last").status, 404);

    // b likes a first, so a's later like of b completes the match.
    ASSERT_EQ(b.api->post("/v1/matches", {{"userId", a.id}, {"decision", "LIKE"}}).status, 200);
    ASSERT_EQ(a.api->post("/v1/matches", {{"userId", c.id}, {"decision", "PASS"}}).status, 200);
    ASSERT_EQ(a.api->post("/v1/matches", {{"userId", b.id}, {"decision", "LIKE"}}).data()["matched"], true);
    // After swiping both others, a's deck is empty.
    EXPECT_EQ(deckIds(a).size(), 0u);

    // Undoing a's like of b removes the match, removes the conversation from b's list, and returns
    // b to a's deck.
    Resp r = a.api->del("/v1/matches/swipes/last");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["userId"], b.id);
    EXPECT_TRUE(a.api->get("/v1/matches").data().empty());
    EXPECT_TRUE(b.api->get("/v1/messages/conversations").data().empty());
    EXPECT_EQ(deckIds(a), std::vector<std::string>{b.id});

    // A second undo reaches the earlier PASS on c, so undo walks back through swipes newest first
    // and the deck regains both members.
    r = a.api->del("/v1/matches/swipes/last");
    EXPECT_EQ(r.data()["userId"], c.id);
    EXPECT_EQ(r.data()["decision"], "PASS");
    EXPECT_EQ(deckIds(a).size(), 2u);
    // B's own like is untouched: liking again matches at once.
    EXPECT_EQ(a.api->post("/v1/matches", {{"userId", b.id}, {"decision", "LIKE"}}).data()["matched"], true);
}

} // namespace
