/*
 * Tests call signalling, where a call record on the server carries the WebRTC offer, answer and
 * ICE candidates between two matched members. CallFixture creates a caller and callee who share a
 * conversation, plus an outsider, and ring() starts a call from the caller. The tests then walk
 * calls through accept, decline, end, and ring timeouts driven by the app clock. They also check
 * who may touch a call and how malformed requests are refused.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

// Fields initialise in declaration order: server must exist before makeMember uses it, and conv
// can only be computed once caller and callee exist. Reordering the fields would break this.
struct CallFixture {
    TestServer server;
    Member caller = makeMember(server, "arayan@example.com", "Arayan");
    Member callee = makeMember(server, "aranan@example.com", "Aranan");
    Member outsider = makeMember(server, "yabanci@example.com", "Yabancı");
    // matchPair makes the two members match and returns their shared conversation id, which a call
    // needs.
    std::string conv = matchPair(caller, callee);

    // Starts a call in the fixture's conversation and returns its id. A new call must be RINGING.
    std::string ring(const char *kind = "VIDEO") {
        const Resp r = caller.api->post("/v1/calls", {{"conversationId", conv}, {"kind", kind}});
        EXPECT_EQ(r.status, 201) << r.raw;
        EXPECT_EQ(r.data()["status"], "RINGING");
        return r.data()["id"];
    }
};

// Builds one ICE candidate object. Tests compare these objects whole, so the field names and types
// must match what the server stores.
json cand(const std::string &c, int index = 0) {
    return {{"candidate", c}, {"sdpMid", "0"}, {"sdpMLineIndex", index}};
}

TEST(Calls, OfferAnswerAndCandidatesTravelThroughTheRecord) {
    CallFixture f;
    const std::string id = f.ring();
    const json offer{{"sdp", "v=0 offer"}, {"type", "offer"}};
    ASSERT_EQ(f.caller.api->patch("/v1/calls/" + id + "/signal", {{"offer", offer}}).status, 200);
    ASSERT_EQ(f.caller.api->patch("/v1/calls/" + id + "/signal", {{"ice", {cand("c1")}}}).status, 200);

    // Only the callee sees the ringing call as incoming, with the caller's display name; the
    // caller's own incoming list stays empty.
    Resp incoming = f.callee.api->get("/v1/calls/incoming");
    ASSERT_EQ(incoming.data().size(), 1u);
    EXPECT_EQ(incoming.data()[0]["id"], id);
    EXPECT_EQ(incoming.data()[0]["kind"], "VIDEO");
    EXPECT_EQ(incoming.data()[0]["caller"]["displayName"], "Arayan");
    EXPECT_TRUE(f.caller.api->get("/v1/calls/incoming").data().empty());

    // Accepting hands the callee the caller's offer and moves the call to ACTIVE, which removes it
    // from the incoming list.
    Resp r = f.callee.api->post("/v1/calls/" + id + "/accept");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["offer"], offer);
    EXPECT_EQ(r.data()["status"], "ACTIVE");
    EXPECT_TRUE(f.callee.api->get("/v1/calls/incoming").data().empty());

    const json answer{{"sdp", "v=0 answer"}, {"type", "answer"}};
    ASSERT_EQ(f.callee.api->patch("/v1/calls/" + id + "/signal", {{"answer", answer}}).status, 200);
    ASSERT_EQ(
        f.callee.api->patch("/v1/calls/" + id + "/signal", {{"ice", {cand("d1"), cand("d2", 1)}}}).status,
        200);
    // Candidates are resent whole; each is kept once.
    ASSERT_EQ(f.caller.api->patch("/v1/calls/" + id + "/signal", {{"ice", {cand("c1"), cand("c2")}}}).status,
              200);

    r = f.caller.api->get("/v1/calls/" + id);
    EXPECT_EQ(r.data()["answer"], answer);
    // Each side reads the other side's candidates under iceCandidates. The caller sees d1 and d2;
    // the callee sees c1 and c2, with c1 stored once although it was sent twice.
    EXPECT_EQ(r.data()["iceCandidates"], json({cand("d1"), cand("d2", 1)}));
    r = f.callee.api->get("/v1/calls/" + id);
    EXPECT_EQ(r.data()["iceCandidates"], json({cand("c1"), cand("c2")}));

    // Each side writes only its own part.
    EXPECT_EQ(f.callee.api->patch("/v1/calls/" + id + "/signal", {{"offer", offer}}).status, 403);
    EXPECT_EQ(f.caller.api->patch("/v1/calls/" + id + "/signal", {{"answer", answer}}).status, 403);

    // Either side may end the call. Ending it again still answers 200, but signalling on an ended
    // call answers 409.
    ASSERT_EQ(f.callee.api->post("/v1/calls/" + id + "/end").status, 200);
    EXPECT_EQ(f.caller.api->get("/v1/calls/" + id).data()["status"], "ENDED");
    EXPECT_EQ(f.caller.api->post("/v1/calls/" + id + "/end").status, 200);
    EXPECT_EQ(f.caller.api->patch("/v1/calls/" + id + "/signal", {{"ice", {cand("c3")}}}).status, 409);
}

TEST(Calls, DeclineAndTimeOutEndTheRinging) {
    CallFixture f;
    const std::string declined = f.ring("VOICE");
    // Only the callee may decline; the caller gets 403. A declined call cannot be accepted
    // afterwards.
    EXPECT_EQ(f.caller.api->post("/v1/calls/" + declined + "/decline").status, 403);
    ASSERT_EQ(f.callee.api->post("/v1/calls/" + declined + "/decline").status, 200);
    EXPECT_EQ(f.caller.api->get("/v1/calls/" + declined).data()["status"], "DECLINED");
    EXPECT_EQ(f.callee.api->post("/v1/calls/" + declined + "/accept").status, 409);

    const std::string missed = f.ring();
    // Advancing by exactly cfg.ringTimeout is enough to mark the call MISSED and drop it from the
    // incoming list.
    f.server.app().clock.advance(f.server.app().cfg.ringTimeout);
    EXPECT_TRUE(f.callee.api->get("/v1/calls/incoming").data().empty());
    EXPECT_EQ(f.caller.api->get("/v1/calls/" + missed).data()["status"], "MISSED");
    EXPECT_EQ(f.callee.api->post("/v1/calls/" + missed + "/accept").status, 409);

    // Ringing again replaces a call still ringing in the same chat.
    const std::string first = f.ring();
    const std::string second = f.ring();
    // The call that was still ringing is reported as ENDED, and only the newer call is incoming.
    EXPECT_EQ(f.caller.api->get("/v1/calls/" + first).data()["status"], "ENDED");
    const Resp incoming = f.callee.api->get("/v1/calls/incoming");
    ASSERT_EQ(incoming.data().size(), 1u);
    EXPECT_EQ(incoming.data()[0]["id"], second);
}

TEST(Calls, OutsidersAndBadRequestsAreRefused) {
    CallFixture f;
    const std::string id = f.ring();
    // Every call action by a non-participant answers 404 rather than 403, and the call stays
    // RINGING afterwards.
    for (const Resp &r :
         {f.outsider.api->get("/v1/calls/" + id), f.outsider.api->post("/v1/calls/" + id + "/accept"),
          f.outsider.api->post("/v1/calls/" + id + "/end"),
          f.outsider.api->post("/v1/calls/" + id + "/decline"),
          f.outsider.api->patch("/v1/calls/" + id + "/signal", {{"ice", json::array()}})})
        EXPECT_EQ(r.status, 404) << r.raw;
    EXPECT_EQ(f.caller.api->get("/v1/calls/" + id).data()["status"], "RINGING");

    // An unknown kind or a missing conversationId is 400; a conversation id that does not exist is
    // 404.
    const std::pair<json, int> creates[] = {
        {{{"conversationId", f.conv}, {"kind", "HOLOGRAM"}}, 400},
        {{{"kind", "VOICE"}}, 400},
        {{{"conversationId", "cnv_yok"}, {"kind", "VOICE"}}, 404},
    };
    for (const auto &[body, status] : creates)
        EXPECT_EQ(f.caller.api->post("/v1/calls", body).status, status);
    // Each signal body is malformed in exactly one way: empty, an offer that is a string, an offer
    // typed as an answer, a candidate with no candidate text, ice not an array, or sdpMLineIndex
    // given as a string.
    const json signals[] = {
        json::object(),
        {{"offer", "v=0"}},
        {{"offer", {{"sdp", "v=0"}, {"type", "answer"}}}},
        {{"ice", {{{"sdpMid", "0"}}}}},
        {{"ice", "c1"}},
        {{"ice", {{{"candidate", "c"}, {"sdpMLineIndex", "0"}}}}},
    };
    for (const auto &body : signals) {
        const Resp r = f.caller.api->patch("/v1/calls/" + id + "/signal", body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_FALSE(r.message().empty());
    }
}

} // namespace
