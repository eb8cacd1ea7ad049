// One-to-one calls: the record through which two clients exchange their
// session descriptions and ICE candidates by polling.
#include "app.h"
#include "conversations.h"
#include "http.h"
#include "members.h"

namespace tolami {

namespace {

// Cap on the byte length of an offer's or answer's "sdp" string, checked in sessionDescription: 64
// × 1024 = 65536 bytes, so a 65537-byte sdp is rejected with 400.
constexpr std::size_t kMaxSdpBytes = 64 * 1024;
// Cap on one side's stored candidate list after duplicates are merged away in the signal route,
// not on the size of a single request.
constexpr std::size_t kMaxCandidatesPerSide = 200;

// A ringing call nobody took within the time-out is missed.
void expireRinging(App &app, Db &db) {
    // The ring time-out is converted to milliseconds to match created_at. With the default 45 s
    // this is 45000, so a call created at 1000 becomes MISSED once a request arrives at 46000 or
    // later. Nothing runs on a timer: expiry happens only when a call route calls this inside its
    // transaction, before it reads any status.
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.ringTimeout).count();
    const Millis now = app.clock.now();
    db.q("UPDATE calls SET status = 'MISSED', ended_at = ? WHERE status = 'RINGING' AND created_at <= ?", now,
         now - timeout)
        .run();
}

// Holds one calls row with its fields in the column order of the table. callerIce and calleeIce
// hold the JSON array text of each side's candidates; the column default is '[]'.
struct CallRow {
    std::string id, conversationId, callerId, calleeId, kind, status;
    std::optional<std::string> offer, answer;
    std::string callerIce, calleeIce;
    Millis createdAt = 0;
    std::optional<Millis> acceptedAt, endedAt;
};

// The aggregate initialiser below depends on the SELECT listing the columns in CallRow's field
// order. Returns nullopt when no row has this id.
std::optional<CallRow> loadCall(Db &db, const std::string &id) {
    auto s =
        db.q("SELECT id, conversation_id, caller_id, callee_id, kind, status, offer, answer, caller_ice, "
             "callee_ice, created_at, accepted_at, ended_at FROM calls WHERE id = ?",
             id);
    if (!s.step()) return std::nullopt;
    return CallRow{s.text(0),    s.text(1), s.text(2), s.text(3), s.text(4),    s.text(5),   s.optText(6),
                   s.optText(7), s.text(8), s.text(9), s.i64(10), s.optI64(11), s.optI64(12)};
}

// Participants only; anyone else learns nothing about the call.
CallRow requireParticipant(Db &db, const std::string &id, const std::string &me) {
    // Returns a copy of the row. A missing call and someone else's call both end in the same 404.
    auto call = loadCall(db, id);
    if (!call || (call->callerId != me && call->calleeId != me)) throw ApiError(404, "Arama bulunamadı.");
    return *call;
}

// A NULL column gives JSON null. Stored text that fails to parse also gives null, because parsing
// without exceptions yields a discarded value instead of throwing.
json parsedOrNull(const std::optional<std::string> &text) {
    if (!text) return nullptr;
    json j = json::parse(*text, nullptr, false);
    return j.is_discarded() ? json() : j;
}

// The record as one participant sees it: the other side's candidates.
json callJson(Db &db, const CallRow &c, const std::string &me) {
    // The viewer's role picks the opposite list: the caller reads calleeIce and the callee reads
    // callerIce, so each client gets only its peer's candidates. Unparseable or non-array text
    // becomes an empty array.
    const bool caller = c.callerId == me;
    json ice = json::parse(caller ? c.calleeIce : c.callerIce, nullptr, false);
    if (!ice.is_array()) ice = json::array();
    // memberBrief runs a query for each side every time the record is built.
    return json{{"id", c.id},
                {"conversationId", c.conversationId},
                {"callerId", c.callerId},
                {"calleeId", c.calleeId},
                {"caller", memberBrief(db, c.callerId)},
                {"callee", memberBrief(db, c.calleeId)},
                {"kind", c.kind},
                {"status", c.status},
                {"offer", parsedOrNull(c.offer)},
                {"answer", parsedOrNull(c.answer)},
                {"iceCandidates", ice},
                {"createdAt", isoTime(c.createdAt)},
                {"acceptedAt", c.acceptedAt ? json(isoTime(*c.acceptedAt)) : json()},
                {"endedAt", c.endedAt ? json(isoTime(*c.endedAt)) : json()}};
}

// These are the terminal statuses. RINGING and ACTIVE are the live ones, and the end and signal
// routes treat them differently.
bool finished(const std::string &status) {
    return status == "ENDED" || status == "DECLINED" || status == "MISSED";
}

// Only called when the body contains key. The value must be an object whose "sdp" and "type" are
// strings, whose type equals expectedType, and whose sdp fits kMaxSdpBytes. The result keeps just
// those two fields, so any extra ones the client sent are never stored.
json sessionDescription(const json &b, const char *key, const char *expectedType) {
    const json &v = b.at(key);
    if (!v.is_object() || !v.contains("sdp") || !v.at("sdp").is_string() || !v.contains("type") ||
        !v.at("type").is_string())
        throw ApiError(400, std::string("\"") + key +
                                "\" alanı \"sdp\" ve \"type\" metinleri olan bir nesne olmalı.");
    if (v.at("type").get<std::string>() != expectedType)
        throw ApiError(400, std::string("\"") + key + "\".\"type\" \"" + expectedType + "\" olmalı.");
    if (v.at("sdp").get_ref<const std::string &>().size() > kMaxSdpBytes)
        throw ApiError(400, std::string("\"") + key + "\" çok büyük.");
    return json{{"sdp", v.at("sdp")}, {"type", v.at("type")}};
}

// Each candidate is normalised to exactly three keys. A missing sdpMid or sdpMLineIndex becomes
// null, and the index may be signed or unsigned. Every stored entry therefore has a "candidate"
// key, which the merge in the signal route reads with at(). The candidate string is limited to
// 2048 bytes.
json candidate(const json &v) {
    if (!v.is_object() || !v.contains("candidate") || !v.at("candidate").is_string())
        throw ApiError(400, "\"ice\" ögeleri \"candidate\" metni olan nesneler olmalı.");
    const json mid = v.contains("sdpMid") ? v.at("sdpMid") : json();
    const json index = v.contains("sdpMLineIndex") ? v.at("sdpMLineIndex") : json();
    if (!mid.is_null() && !mid.is_string()) throw ApiError(400, "\"sdpMid\" metin ya da null olmalı.");
    if (!index.is_null() && !index.is_number_integer() && !index.is_number_unsigned())
        throw ApiError(400, "\"sdpMLineIndex\" tam sayı ya da null olmalı.");
    if (v.at("candidate").get_ref<const std::string &>().size() > 2048)
        throw ApiError(400, "ICE adayı çok uzun.");
    return json{{"candidate", v.at("candidate")}, {"sdpMid", mid}, {"sdpMLineIndex", index}};
}

} // namespace

void registerCallRoutes(Router &r) {
    // The body is checked before the Tx is opened, so malformed input fails without taking the
    // database lock.
    r.post("/v1/calls", [](Ctx &c) {
        const json &b = c.body();
        const std::string conv = reqString(b, "conversationId");
        const std::string kind = reqString(b, "kind");
        if (kind != "VOICE" && kind != "VIDEO") throw ApiError(400, "\"kind\" VOICE ya da VIDEO olmalı.");
        Tx tx(c.app.db);
        auto &db = tx.db();
        // A conversation the caller is not in gets the same 404 as one that does not exist.
        if (!isMember(db, conv, c.userId)) throw ApiError(404, "Sohbet bulunamadı.");
        const auto members = membersOf(db, conv);
        if (members.size() != 2) throw ApiError(400, "Arama yalnızca iki kişilik sohbetlerde yapılabilir.");
        // With exactly two members, the callee is whichever one is not the caller.
        const std::string callee = members[0] == c.userId ? members[1] : members[0];
        if (blockedEitherWay(db, c.userId, callee)) throw ApiError(403, "Bu üyeyi arayamazsın.");
        // Expiry runs before the replacement below. The UPDATE below only touches RINGING rows, so
        // a stale ringing call is recorded as MISSED rather than ENDED.
        expireRinging(c.app, db);
        const Millis now = c.app.clock.now();
        // One ringing call per caller and conversation: a new one replaces the old.
        db.q("UPDATE calls SET status = 'ENDED', ended_at = ? WHERE conversation_id = ? AND caller_id = ? "
             "AND "
             "status = 'RINGING'",
             now, conv, c.userId)
            .run();
        const std::string id = newId("cal_");
        db.q("INSERT INTO calls(id, conversation_id, caller_id, callee_id, kind, status, created_at) "
             "VALUES (?,?,?,?,?,'RINGING',?)",
             id, conv, c.userId, callee, kind, now)
            .run();
        // The row was inserted in this transaction, so loadCall finds it. The JSON is built before
        // commit, while the lock is still held.
        json out = callJson(db, *loadCall(db, id), c.userId);
        tx.commit();
        c.ok(out, 201);
    });

    // Lists calls ringing for this user, oldest first, with id as the tie-breaker. Calls whose
    // caller is blocked in either direction are left out.
    r.get("/v1/calls/incoming", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        expireRinging(c.app, db);
        auto s =
            db.q("SELECT id FROM calls WHERE callee_id = ? AND status = 'RINGING' ORDER BY created_at, id",
                 c.userId);
        json list = json::array();
        // The ids are collected before any further query runs, because loadCall and callJson each
        // prepare their own statements.
        std::vector<std::string> ids;
        while (s.step())
            ids.push_back(s.text(0));
        for (const auto &id : ids) {
            const auto call = loadCall(db, id);
            if (call && !blockedEitherWay(db, call->callerId, c.userId))
                list.push_back(callJson(db, *call, c.userId));
        }
        tx.commit();
        c.ok(list);
    });

    r.get("/v1/calls/([^/]+)", [](Ctx &c) {
        Tx tx(c.app.db);
        expireRinging(c.app, tx.db());
        // param(1) is the first capture group of the route pattern, here the call id.
        const CallRow call = requireParticipant(tx.db(), c.param(1), c.userId);
        json out = callJson(tx.db(), call, c.userId);
        tx.commit();
        c.ok(out);
    });

    // Only the callee answers, and only while it rings.
    const auto answer = [](Ctx &c, const char *status, const char *timeColumn, const char *notCallee,
                           const char *tooLate) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        expireRinging(c.app, db);
        const CallRow call = requireParticipant(db, c.param(1), c.userId);
        // A caller trying to answer gets 403, not 404, because requireParticipant has already
        // accepted them as a participant.
        if (call.calleeId != c.userId) throw ApiError(403, notCallee);
        // A call that timed out gets 409 here, because expireRinging just changed its status to
        // MISSED.
        if (call.status != "RINGING") throw ApiError(409, tooLate);
        // timeColumn is pasted into the SQL text. The only values passed are accepted_at and
        // ended_at, from the two routes below.
        db.q(std::string("UPDATE calls SET status = ?, ") + timeColumn + " = ? WHERE id = ?", status,
             c.app.clock.now(), call.id)
            .run();
        json out = callJson(db, *loadCall(db, call.id), c.userId);
        tx.commit();
        c.ok(out);
    };
    // Accepting moves the call to ACTIVE and stamps accepted_at.
    r.post("/v1/calls/([^/]+)/accept", [answer](Ctx &c) {
        answer(c, "ACTIVE", "accepted_at", "Bu aramayı yalnızca aranan kişi yanıtlayabilir.",
               "Bu arama artık yanıtlanamaz.");
    });
    // Declining is terminal, so it stamps ended_at rather than accepted_at.
    r.post("/v1/calls/([^/]+)/decline", [answer](Ctx &c) {
        answer(c, "DECLINED", "ended_at", "Bu aramayı yalnızca aranan kişi reddedebilir.",
               "Bu arama artık reddedilemez.");
    });

    // Either participant may end the call, from RINGING or ACTIVE.
    r.post("/v1/calls/([^/]+)/end", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        expireRinging(c.app, db);
        const CallRow call = requireParticipant(db, c.param(1), c.userId);
        // Ending twice is harmless: both sides may hang up at once.
        if (!finished(call.status))
            db.q("UPDATE calls SET status = 'ENDED', ended_at = ? WHERE id = ?", c.app.clock.now(), call.id)
                .run();
        // The current record is returned even when the call was already finished and nothing was
        // written.
        json out = callJson(db, *loadCall(db, call.id), c.userId);
        tx.commit();
        c.ok(out);
    });

    // Any combination of offer, answer and ice may be sent. All parts are validated before the Tx
    // opens, so one bad part means nothing is written.
    r.patch("/v1/calls/([^/]+)/signal", [](Ctx &c) {
        const json &b = c.body();
        const bool hasOffer = b.contains("offer"), hasAnswer = b.contains("answer"),
                   hasIce = b.contains("ice");
        if (!hasOffer && !hasAnswer && !hasIce)
            throw ApiError(400, "\"offer\", \"answer\" ya da \"ice\" gerekli.");
        std::optional<json> offer, answer;
        json ice = json::array();
        // If a body carries both offer and answer, one of the role checks below throws 403. The Tx
        // is then destroyed uncommitted, which rolls back the other write.
        if (hasOffer) offer = sessionDescription(b, "offer", "offer");
        if (hasAnswer) answer = sessionDescription(b, "answer", "answer");
        if (hasIce) {
            if (!b.at("ice").is_array()) throw ApiError(400, "\"ice\" alanı bir liste olmalı.");
            for (const auto &v : b.at("ice"))
                ice.push_back(candidate(v));
        }

        Tx tx(c.app.db);
        auto &db = tx.db();
        expireRinging(c.app, db);
        const CallRow call = requireParticipant(db, c.param(1), c.userId);
        // Signalling is allowed while the call rings or is active, so the caller can post its
        // offer before the callee accepts.
        if (finished(call.status)) throw ApiError(409, "Arama sona erdi.");
        const bool caller = call.callerId == c.userId;
        if (offer) {
            if (!caller) throw ApiError(403, "Teklifi yalnızca arayan yazabilir.");
            // Each new offer overwrites the previous one. The answer below behaves the same way.
            db.q("UPDATE calls SET offer = ? WHERE id = ?", offer->dump(), call.id).run();
        }
        if (answer) {
            if (caller) throw ApiError(403, "Yanıtı yalnızca aranan kişi yazabilir.");
            db.q("UPDATE calls SET answer = ? WHERE id = ?", answer->dump(), call.id).run();
        }
        if (hasIce) {
            // Clients resend every candidate each time; keep each one once, in arrival order.
            json stored = json::parse(caller ? call.callerIce : call.calleeIce, nullptr, false);
            if (!stored.is_array()) stored = json::array();
            for (auto &cand : ice) {
                // Duplicates are detected by the candidate string alone. Example: stored [a, b]
                // and incoming [a, b, c] gives [a, b, c]. The scan is linear per candidate, which
                // kMaxCandidatesPerSide keeps small.
                const bool seen = std::any_of(stored.begin(), stored.end(), [&](const json &s) {
                    return s.at("candidate") == cand.at("candidate");
                });
                if (!seen) stored.push_back(std::move(cand));
            }
            // The cap is checked after merging: 200 stored entries pass and 201 fail. The throw
            // rolls back any offer or answer write made earlier in this request.
            if (stored.size() > kMaxCandidatesPerSide) throw ApiError(400, "Çok fazla ICE adayı.");
            db.q(caller ? "UPDATE calls SET caller_ice = ? WHERE id = ?"
                        : "UPDATE calls SET callee_ice = ? WHERE id = ?",
                 stored.dump(), call.id)
                .run();
        }
        // The response carries the peer's candidates, not the ones this request just stored.
        json out = callJson(db, *loadCall(db, call.id), c.userId);
        tx.commit();
        c.ok(out);
    });
}

} // namespace tolami
