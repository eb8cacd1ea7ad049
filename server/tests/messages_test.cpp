/*
 * Tests the messaging endpoints: creating a conversation, listing conversations, sending, paging,
 * editing, deleting and reading messages, and keeping outsiders and blocked members out. Each test
 * starts its own TestServer and members. matchPair matches two members and returns their
 * conversation id, which every message route takes in its path. The server clock is advanced by
 * hand to order activity and to cross the edit time limit. The send helper adds a clientMessageId
 * only when one is given, which is how idempotent retries are tested.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

// With the default rest this is the message list and send route; other callers pass "/read" or
// "/messages/<id>".
std::string path(const std::string &conv, const std::string &rest = "/messages") {
    return "/v1/messages/conversations/" + conv + rest;
}

// An empty clientId leaves clientMessageId out of the body entirely.
Resp send(Member &m, const std::string &conv, const std::string &body, const std::string &clientId = "") {
    json b{{"body", body}};
    if (!clientId.empty()) b["clientMessageId"] = clientId;
    return m.api->post(path(conv), b);
}

// Before the match, creation is refused with 403. After it, a second create returns the existing
// conversation with 200, not a new one.
TEST(Messages, ConversationNeedsAMatchAndIsCreatedOnce) {
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Resp r = a.api->post("/v1/messages/conversations", {{"participantIds", {b.id}}});
    EXPECT_EQ(r.status, 403);
    EXPECT_FALSE(r.message().empty());
    const std::string conv = matchPair(a, b);
    // The caller's own id may appear in participantIds alongside the peer's.
    r = b.api->post("/v1/messages/conversations", {{"participantIds", {a.id, b.id}}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["id"], conv);
    EXPECT_EQ(r.data()["members"].size(), 2u);
    EXPECT_EQ(r.data()["lastMessage"], nullptr);
    EXPECT_EQ(r.data()["unreadCount"], 0);
    // Refused with 400: a string instead of a list, an empty list, only the caller's own id, and a
    // non-string id. An unknown member id gives 404 instead.
    for (const json &bad : {json{{"participantIds", "x"}}, json{{"participantIds", json::array()}},
                            json{{"participantIds", {a.id}}}, json{{"participantIds", {42}}}})
        EXPECT_EQ(a.api->post("/v1/messages/conversations", bad).status, 400) << bad.dump();
    EXPECT_EQ(a.api->post("/v1/messages/conversations", {{"participantIds", {"usr_yok"}}}).status, 404);
}

TEST(Messages, ListShowsLastMessageUnreadAndOnlineWithCursorPaging) {
    TestServer server;
    Member me = makeMember(server, "ben@example.com", "Ben");
    std::vector<Member> peers;
    std::vector<std::string> convs;
    // Five peers each get a conversation and a greeting, 5 ms apart, so the conversation order
    // follows the message times.
    for (int i = 0; i < 5; ++i) {
        peers.push_back(
            makeMember(server, "p" + std::to_string(i) + "@example.com", "Üye " + std::to_string(i)));
        convs.push_back(matchPair(me, peers.back()));
        // Activity within one millisecond would leave the order to the ids.
        server.app().clock.advance(std::chrono::milliseconds(5));
        ASSERT_EQ(send(peers.back(), convs.back(), "Selam " + std::to_string(i)).status, 201);
    }
    server.app().clock.advance(std::chrono::milliseconds(5));
    // Peer 1 writes again last, moving conversation 1 to the top with two unread messages. Only
    // peer 1 sends a heartbeat, so only that peer is online.
    ASSERT_EQ(send(peers[1], convs[1], "Nasılsın?").status, 201);
    ASSERT_EQ(peers[1].api->post("/v1/presence/heartbeat").status, 200);

    Resp r = me.api->get("/v1/messages/conversations?limit=2");
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.data().size(), 2u);
    EXPECT_EQ(r.body["meta"]["hasMore"], true);
    const json &top = r.data()[0];
    EXPECT_EQ(top["id"], convs[1]);
    EXPECT_EQ(top["lastMessage"]["body"], "Nasılsın?");
    EXPECT_EQ(top["lastMessage"]["senderId"], peers[1].id);
    EXPECT_TRUE(top["lastMessage"]["createdAt"].is_string());
    EXPECT_EQ(top["unreadCount"], 2);
    EXPECT_EQ(top["online"], true);
    // The second conversation's peer has sent a message but no heartbeat, and is reported offline.
    EXPECT_EQ(r.data()[1]["online"], false);

    std::vector<std::string> seen{r.data()[0]["id"], r.data()[1]["id"]};
    std::string cursor = r.body["meta"]["nextCursor"];
    // Follows nextCursor until hasMore is no longer true; the final page must carry a null
    // nextCursor.
    while (true) {
        r = me.api->get("/v1/messages/conversations?limit=2&cursor=" + cursor);
        ASSERT_EQ(r.status, 200);
        for (const auto &c : r.data())
            seen.push_back(c["id"]);
        if (r.body["meta"]["hasMore"] != true) break;
        cursor = r.body["meta"]["nextCursor"];
    }
    EXPECT_EQ(r.body["meta"]["nextCursor"], nullptr);
    // The combined pages are ordered newest activity first: 1 (re-sent last), then 4, 3, 2, 0.
    EXPECT_EQ(seen, (std::vector<std::string>{convs[1], convs[4], convs[3], convs[2], convs[0]}));
    EXPECT_EQ(me.api->get("/v1/messages/conversations?cursor=garbage").status, 400);

    // Marking conversation 1 read clears its unread count, and it stays first because it is still
    // the newest.
    ASSERT_EQ(me.api->post(path(convs[1], "/read")).status, 200);
    EXPECT_EQ(me.api->get("/v1/messages/conversations?limit=1").data()[0]["unreadCount"], 0);
    // Own messages never count as unread.
    ASSERT_EQ(send(me, convs[1], "İyiyim").status, 201);
    EXPECT_EQ(me.api->get("/v1/messages/conversations?limit=1").data()[0]["unreadCount"], 0);
    // My message counts as unread for the peer, although not for me.
    EXPECT_EQ(peers[1].api->get("/v1/messages/conversations").data()[0]["unreadCount"], 1);
}

TEST(Messages, SendIsIdempotentAndPagesComeInAscendingOrder) {
    TestServer server;
    Member a = makeMember(server, "a@example.com");
    Member b = makeMember(server, "b@example.com");
    const std::string conv = matchPair(a, b);

    // Surrounding spaces are trimmed before storing. The retry with the same client id returns 200
    // and the first message's id instead of creating a copy.
    Resp first = send(a, conv, "  Merhaba  ", "c1");
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(first.data()["body"], "Merhaba");
    EXPECT_EQ(first.data()["editedAt"], nullptr);
    const Resp retry = send(a, conv, "Merhaba", "c1");
    EXPECT_EQ(retry.status, 200);
    EXPECT_EQ(retry.data()["id"], first.data()["id"]);
    // The same client id from the other member is a different message.
    EXPECT_EQ(send(b, conv, "Merhaba", "c1").status, 201);

    // Sends 120 more messages; even i goes from b, odd i from a. Together with the two greetings
    // this makes 122 messages.
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(send(i % 2 ? a : b, conv, "m" + std::to_string(i), "x" + std::to_string(i)).status, 201);

    // The first page holds the newest 50 in ascending order, so it runs from m70 to m119.
    Resp page = a.api->get(path(conv) + "?limit=50");
    ASSERT_EQ(page.data().size(), 50u);
    EXPECT_EQ(page.body["meta"]["hasMore"], true);
    EXPECT_EQ(page.data()[49]["body"], "m119");
    EXPECT_EQ(page.data()[0]["body"], "m70");
    std::vector<std::string> all;
    for (const auto &m : page.data())
        all.push_back(m["body"]);
    // Each older page is requested with before set to the createdAt of the oldest message held so
    // far, and is inserted at the front, so all stays in ascending order. all[1] is b's greeting,
    // which puts m0 at index 2.
    while (page.body["meta"]["hasMore"] == true) {
        const std::string before = page.data()[0]["createdAt"];
        page = a.api->get(path(conv) + "?limit=50&before=" + httplib::detail::encode_query_param(before));
        ASSERT_EQ(page.status, 200);
        std::vector<std::string> older;
        for (const auto &m : page.data())
            older.push_back(m["body"]);
        all.insert(all.begin(), older.begin(), older.end());
    }
    ASSERT_EQ(all.size(), 122u);
    EXPECT_EQ(all[0], "Merhaba");
    EXPECT_EQ(all[2], "m0");
    EXPECT_EQ(all[121], "m119");
    // A before value that is not a timestamp is refused.
    EXPECT_EQ(a.api->get(path(conv) + "?before=dun").status, 400);

    // The body is refused if blank after trimming, longer than 4000 characters, not a string, or
    // missing; each has its own message.
    const std::pair<json, const char *> bad[] = {
        {{{"body", "   "}}, "Mesaj boş olamaz."},
        {{{"body", std::string(4001, 'x')}}, "Mesaj en fazla 4000 karakter olabilir."},
        {{{"body", 5}}, "\"body\" alanı metin olmalı."},
        {json::object(), "\"body\" alanı gerekli."},
    };
    for (const auto &[body, message] : bad) {
        const Resp r = a.api->post(path(conv), body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.message(), message);
    }
}

TEST(Messages, OnlyTheSenderEditsWithinFifteenMinutesAndDeletes) {
    // Raises the access token lifetime to one hour, beyond the 15-minute clock advance below.
    TestServer server([](Config &c) { c.accessTokenTtl = std::chrono::hours(1); });
    Member a = makeMember(server, "a@example.com");
    Member b = makeMember(server, "b@example.com");
    const std::string conv = matchPair(a, b);
    const std::string early = send(a, conv, "ilk").data()["id"];
    // Moves just past 15 minutes, so early falls outside the edit window while mine and theirs are
    // sent after the move.
    server.app().clock.advance(std::chrono::minutes(15) + std::chrono::milliseconds(1));
    const std::string mine = send(a, conv, "düzeltilecek").data()["id"];
    const std::string theirs = send(b, conv, "karşı").data()["id"];

    Resp r = a.api->patch(path(conv, "/messages/" + mine), {{"body", " düzeltildi "}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["body"], "düzeltildi");
    EXPECT_TRUE(r.data()["editedAt"].is_string());
    // The other member sees the same editedAt; index 1 is mine in the ascending list early, mine,
    // theirs.
    EXPECT_EQ(b.api->get(path(conv)).data()[1]["editedAt"], r.data()["editedAt"]);

    // Editing after 15 minutes, or editing or deleting someone else's message, gives 403; an
    // unknown message id gives 404.
    r = a.api->patch(path(conv, "/messages/" + early), {{"body", "geç"}});
    EXPECT_EQ(r.status, 403);
    EXPECT_FALSE(r.message().empty());
    EXPECT_EQ(a.api->patch(path(conv, "/messages/" + theirs), {{"body", "başkasının"}}).status, 403);
    EXPECT_EQ(a.api->del(path(conv, "/messages/" + theirs)).status, 403);
    EXPECT_EQ(a.api->patch(path(conv, "/messages/msg_yok"), {{"body", "x"}}).status, 404);

    ASSERT_EQ(a.api->del(path(conv, "/messages/" + mine)).status, 200);
    // After the delete, only early and theirs remain, so a deleted message is gone from the list,
    // not kept as a placeholder.
    const Resp rest = b.api->get(path(conv));
    ASSERT_EQ(rest.data().size(), 2u);
    EXPECT_EQ(rest.data()[1]["id"], theirs);
    EXPECT_EQ(a.api->del(path(conv, "/messages/" + mine)).status, 404);
}

TEST(Messages, OutsidersGetNothingOfAConversation) {
    TestServer server;
    Member a = makeMember(server, "a@example.com");
    Member b = makeMember(server, "b@example.com");
    Member outsider = makeMember(server, "x@example.com");
    const std::string conv = matchPair(a, b);
    const std::string msg = send(a, conv, "gizli").data()["id"];

    // Each route, including starting a call, answers an outsider with 404 as if the conversation
    // did not exist, and no response may contain the message text.
    const Resp results[] = {
        outsider.api->get(path(conv)),
        outsider.api->post(path(conv), {{"body", "sızma"}}),
        outsider.api->patch(path(conv, "/messages/" + msg), {{"body", "değişti"}}),
        outsider.api->del(path(conv, "/messages/" + msg)),
        outsider.api->post(path(conv, "/read")),
        outsider.api->post("/v1/calls", {{"conversationId", conv}, {"kind", "VOICE"}}),
    };
    for (const auto &r : results) {
        EXPECT_EQ(r.status, 404) << r.raw;
        EXPECT_EQ(r.raw.find("gizli"), std::string::npos);
    }
    EXPECT_TRUE(outsider.api->get("/v1/messages/conversations").data().empty());
    EXPECT_EQ(b.api->get(path(conv)).data()[0]["body"], "gizli");
    // A message id of another conversation is not reachable through one's own.
    Member c = makeMember(server, "c@example.com");
    const std::string own = matchPair(outsider, c);
    // A valid message id from another conversation, reached through the outsider's own
    // conversation path, is not found.
    EXPECT_EQ(outsider.api->del(path(own, "/messages/" + msg)).status, 404);
}

TEST(Messages, BlockedPeerCannotBeWrittenTo) {
    TestServer server;
    Member a = makeMember(server, "a@example.com");
    Member b = makeMember(server, "b@example.com");
    const std::string conv = matchPair(a, b);
    {
        // Inserts the block row straight into the database in a committed transaction, with b
        // blocking a.
        Tx tx(server.app().db);
        tx->q("INSERT INTO blocks(blocker_id, blocked_id, created_at) VALUES (?,?,0)", b.id, a.id).run();
        tx.commit();
    }
    // Once blocked, a can no longer write, and neither the conversation nor the match appears in
    // a's lists.
    EXPECT_EQ(send(a, conv, "merhaba").status, 403);
    EXPECT_TRUE(a.api->get("/v1/messages/conversations").data().empty());
    EXPECT_TRUE(a.api->get("/v1/matches").data().empty());
}

} // namespace
