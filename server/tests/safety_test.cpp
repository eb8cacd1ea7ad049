/*
 * Drives the safety endpoints over HTTP, with a fresh in-process server for each test. It covers
 * blocking between two matched members, reporting, and refused input. Each test builds its members
 * with makeMember, and matchPair where a conversation is needed. It then checks the responses seen
 * by both members, so effects on the other side are covered too.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Safety, BlockHidesBothWaysStopsMessagesAndUnblockRestores)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    const std::string conv = matchPair(a, b);
    const std::string msgs = "/v1/messages/conversations/" + conv + "/messages";
    ASSERT_EQ(b.api->post(msgs, {{"body", "Merhaba"}}).status, 201);
    // The heartbeat puts Bora on the active list, so the empty presence list checked after the
    // block comes from the block and not from inactivity.
    ASSERT_EQ(b.api->post("/v1/presence/heartbeat").status, 200);

    Resp r = a.api->post("/v1/safety/blocks", {{"userId", b.id}});
    ASSERT_EQ(r.status, 201) << r.raw;
    // Blocking the same member again is accepted with 200 instead of 201 and adds no second entry,
    // as the list size of one below confirms.
    EXPECT_EQ(a.api->post("/v1/safety/blocks", {{"userId", b.id}}).status, 200);

    r = a.api->get("/v1/safety/blocks");
    ASSERT_EQ(r.data().size(), 1u);
    EXPECT_EQ(r.data()[0]["user"]["id"], b.id);
    EXPECT_EQ(r.data()[0]["user"]["displayName"], "Bora");
    // The block list belongs to the blocker only; the blocked member sees an empty list.
    EXPECT_TRUE(b.api->get("/v1/safety/blocks").data().empty());

    // Neither side can write; the history stays readable for both.
    EXPECT_EQ(a.api->post(msgs, {{"body", "x"}}).status, 403);
    EXPECT_EQ(b.api->post(msgs, {{"body", "x"}}).status, 403);
    EXPECT_EQ(b.api->get(msgs).data().size(), 1u);
    EXPECT_EQ(a.api->get(msgs).data().size(), 1u);
    // The block also hides the other member from Ada's presence and match lists, although the
    // shared history stays readable.
    EXPECT_TRUE(a.api->get("/v1/presence/active").data()["items"].empty());
    EXPECT_TRUE(a.api->get("/v1/matches").data().empty());

    ASSERT_EQ(b.api->del("/v1/safety/blocks/" + a.id).status, 404); // only the blocker can lift it
    r = a.api->del("/v1/safety/blocks/" + b.id);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(a.api->get("/v1/safety/blocks").data().empty());
    // After unblocking, writing works again, and a second unblock finds nothing and answers 404.
    EXPECT_EQ(a.api->post(msgs, {{"body", "Tekrar merhaba"}}).status, 201);
    EXPECT_EQ(a.api->del("/v1/safety/blocks/" + b.id).status, 404);
}

TEST(Safety, ReportsAreListedForTheirAuthorOnly)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Resp r = a.api->post("/v1/safety/reports", {{"userId", b.id}, {"reason", "OTHER"}});
    ASSERT_EQ(r.status, 201) << r.raw;
    r = a.api->get("/v1/safety/reports/mine");
    ASSERT_EQ(r.data().size(), 1u);
    EXPECT_EQ(r.data()[0]["reason"], "OTHER");
    EXPECT_EQ(r.data()[0]["status"], "OPEN");
    EXPECT_EQ(r.data()[0]["userId"], b.id);
    EXPECT_TRUE(b.api->get("/v1/safety/reports/mine").data().empty());
}

TEST(Safety, BadInputAndMissingTokenAreRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    struct Case {
        const char *path;
        json body;
        int status;
    };
    // Each case must fail with its status and a non-empty error message. The blank-reason case
    // names an unknown user yet expects 400, so the reason is checked before the user is looked
    // up. A report against oneself is 400, not 404.
    const Case cases[] = {
        {"/v1/safety/blocks", json::object(), 400},
        {"/v1/safety/blocks", {{"userId", 5}}, 400},
        {"/v1/safety/blocks", {{"userId", a.id}}, 400},
        {"/v1/safety/blocks", {{"userId", "usr_yok"}}, 404},
        {"/v1/safety/reports", {{"userId", "usr_yok"}, {"reason", "OTHER"}}, 404},
        {"/v1/safety/reports", {{"userId", a.id}, {"reason", "OTHER"}}, 400},
        {"/v1/safety/reports", {{"userId", "usr_yok"}, {"reason", "  "}}, 400},
        {"/v1/safety/reports", {{"userId", "usr_yok"}}, 400},
    };
    for (const auto &c : cases) {
        const Resp r = a.api->post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << ' ' << c.body.dump();
        EXPECT_FALSE(r.message().empty());
    }
    // An Api without a token sends no Authorization header. The 401 for a report with a
    // well-formed body shows that authentication is checked before input.
    Api anonymous(server);
    for (const char *p : {"/v1/safety/blocks", "/v1/safety/reports/mine"})
        EXPECT_EQ(anonymous.get(p).status, 401) << p;
    EXPECT_EQ(anonymous.post("/v1/safety/reports", {{"userId", a.id}, {"reason", "x"}}).status, 401);
}

} // namespace
