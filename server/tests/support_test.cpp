/*
 * Tests member support tickets: creation with trimming and length limits, newest-first listing
 * limited to the author, and the development-only endpoint that marks a ticket answered. The first
 * two tests use makeMember on a server with development endpoints on. The last turns them off and
 * creates its member directly in the database.
 */
#include "auth.h"
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

const json kTicket{{"subject", "Fotoğraf yüklenmiyor"},
                   {"body", "Profil fotoğrafımı yüklerken hata alıyorum."}};

TEST(Support, MemberSeesOnlyOwnTicketsAndTheTeamsReply)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Resp r = a.api->post("/v1/support", kTicket);
    ASSERT_EQ(r.status, 201) << r.raw;
    const std::string first = r.data()["id"];
    EXPECT_EQ(r.data()["status"], "OPEN");
    EXPECT_EQ(r.data()["reply"], nullptr);
    // Advancing the server clock makes the second ticket strictly newer, so the newest-first order
    // checked below is fixed.
    server.app().clock.advance(std::chrono::seconds(5));
    ASSERT_EQ(
        a.api->post("/v1/support", {{"subject", "  Hesap  "}, {"body", "  Verilerimi görmek istiyorum.  "}})
            .status,
        201);

    r = a.api->get("/v1/support");
    ASSERT_EQ(r.data().size(), 2u);
    EXPECT_EQ(r.data()[0]["subject"], "Hesap"); // newest first, trimmed
    EXPECT_EQ(r.data()[0]["body"], "Verilerimi görmek istiyorum.");
    EXPECT_EQ(r.data()[1]["id"], first);
    EXPECT_TRUE(b.api->get("/v1/support").data().empty());

    // Sent without a token: on a development server the answer endpoint needs no session.
    r = Api(server).post("/v1/dev/support/" + first + "/answer",
                         {{"reply", "Sorunu giderdik, tekrar dener misin?"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    r = a.api->get("/v1/support");
    EXPECT_EQ(r.data()[1]["status"], "ANSWERED");
    EXPECT_EQ(r.data()[1]["reply"], "Sorunu giderdik, tekrar dener misin?");
    EXPECT_TRUE(r.data()[1]["answeredAt"].is_string());
    EXPECT_EQ(r.data()[0]["status"], "OPEN");
    EXPECT_TRUE(b.api->get("/v1/support").data().empty());

    EXPECT_EQ(Api(server).post("/v1/dev/support/tkt_yok/answer", {{"reply", "x"}}).status, 404);
    // A reply of only whitespace counts as empty and is refused.
    EXPECT_EQ(Api(server).post("/v1/dev/support/" + first + "/answer", {{"reply", " "}}).status, 400);
}

TEST(Support, BadTicketsAreRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    struct Case {
        json body;
        int status;
    };
    // The cases show the limits: a 2- or 121-character subject is refused, and so is a 9- or
    // 4001-character body. Both fields are required and must be strings. Length is counted after
    // trimming, so " 1234567890 " is exactly 10 and passes.
    const Case cases[] = {
        {{{"subject", "abc"}, {"body", " 1234567890 "}}, 201}, // shortest accepted, after trimming
        {{{"subject", "ab"}, {"body", std::string(50, 'x')}}, 400},
        {{{"subject", "abc"}, {"body", "123456789"}}, 400},
        {{{"subject", std::string(121, 's')}, {"body", "1234567890"}}, 400},
        {{{"subject", "abc"}, {"body", std::string(4001, 'x')}}, 400},
        {{{"body", "1234567890"}}, 400},
        {{{"subject", "abc"}}, 400},
        {{{"subject", 42}, {"body", "1234567890"}}, 400},
    };
    for (const auto &c : cases) {
        const Resp r = a.api->post("/v1/support", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        if (c.status != 201) {
            EXPECT_FALSE(r.message().empty());
        }
    }
    // Only the first case was stored, so refused tickets leave nothing behind.
    EXPECT_EQ(a.api->get("/v1/support").data().size(), 1u);
    Api anonymous(server);
    EXPECT_EQ(anonymous.get("/v1/support").status, 401);
    EXPECT_EQ(anonymous.post("/v1/support", kTicket).status, 401);
}

TEST(Support, AnsweringNeedsTheDevelopmentMode)
{
    TestServer server([](Config &cfg) { cfg.devEndpoints = false; });
    std::string token;
    {
        Tx tx(server.app().db);
        // makeMember reads its code from a /v1/dev route, so here the member and a session are
        // created directly in one transaction. The transaction is committed before any request.
        NewMember m{"a@example.com", std::nullopt, "Ada", std::nullopt, true, "kvkk-v1", std::nullopt};
        const std::string id = createMember(server.app(), tx.db(), m);
        token = startSession(server.app(), tx.db(), id)["accessToken"];
        tx.commit();
    }
    Api a(server, token);
    const Resp created = a.post("/v1/support", kTicket);
    ASSERT_EQ(created.status, 201) << created.raw;
    const std::string path = "/v1/dev/support/" + created.data()["id"].get<std::string>() + "/answer";
    // With the mode off the route answers 404 to both an anonymous and a signed-in caller, and the
    // ticket stays open.
    EXPECT_EQ(Api(server).post(path, {{"reply", "Yanıt"}}).status, 404);
    EXPECT_EQ(a.post(path, {{"reply", "Yanıt"}}).status, 404);
    EXPECT_EQ(a.get("/v1/support").data()[0]["status"], "OPEN");
}

} // namespace
