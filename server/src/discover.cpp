// The discover deck, likes and passes, undo and the match list.
#include "app.h"
#include "json_columns.h"
#include "conversations.h"
#include "http.h"
#include "members.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolami {

namespace {

// Reads an optional numeric query parameter. An absent key gives nullopt, but a present value must
// parse entirely as a finite double. For example, "12abc" stops the parse at 'a' so ptr != end,
// and "inf" parses but fails isfinite; both answer 400 instead of being ignored.
std::optional<double> queryNumber(Ctx &c, const char *key) {
    const auto v = c.query(key);
    if (!v) return std::nullopt;
    double out = 0;
    const auto *end = v->data() + v->size();
    const auto [ptr, ec] = std::from_chars(v->data(), end, out);
    if (v->empty() || ec != std::errc() || ptr != end || !std::isfinite(out))
        throw ApiError(400, std::string("\"") + key + "\" bir sayı olmalı.");
    return out;
}

// Reads an optional text filter. An absent key or a whitespace-only value gives nullopt, so the
// matching "?N IS NULL" branch in the discover query drops that filter. Otherwise the trimmed text
// is returned, limited to 80 characters as counted by utf8Length rather than in bytes.
std::optional<std::string> queryText(Ctx &c, const char *key) {
    auto v = c.query(key);
    if (!v) return std::nullopt;
    std::string t = trim(*v);
    if (t.empty()) return std::nullopt;
    // A value for which utf8Length yields nothing is rejected along with one over 80 characters.
    if (!utf8Length(t) || *utf8Length(t) > 80) throw ApiError(400, std::string("\"") + key + "\" geçersiz.");
    return t;
}

// One discover row plus its sort keys. distance stays -1 when the request has no position, and the
// sort then never compares it because it checks lat first.
struct Candidate {
    json item;
    double distance = -1;
    std::size_t shared = 0;
    Millis lastSeen = 0;
};

// Both the caller's interests and each candidate's go through this same trim/toLowerAscii form
// before comparison, so "Chess " and "chess" count as shared.
std::string normalizedInterest(const std::string &s) {
    return toLowerAscii(trim(s));
}

} // namespace

void registerDiscoverRoutes(Router &r) {
    r.get("/v1/discover", [](Ctx &c) {
        // limit defaults to 20 and must be a whole number from 1 to 50. For example, 2.5 fails
        // because floor(2.5) = 2 ≠ 2.5, which makes the size_t cast below exact.
        const auto limitValue = queryNumber(c, "limit").value_or(20);
        if (limitValue != std::floor(limitValue) || limitValue < 1 || limitValue > 50)
            throw ApiError(400, "\"limit\" 1 ile 50 arasında bir tam sayı olmalı.");
        const auto limit = static_cast<std::size_t>(limitValue);
        const auto country = queryText(c, "country");
        const auto city = queryText(c, "city");
        const auto district = queryText(c, "district");
        const auto lat = queryNumber(c, "latitude");
        const auto lon = queryNumber(c, "longitude");
        // The position is all-or-nothing, so from here on lat being set implies lon is set.
        if (lat.has_value() != lon.has_value())
            throw ApiError(400, "\"latitude\" ve \"longitude\" birlikte gönderilmeli.");
        if (lat && (std::fabs(*lat) > 90 || std::fabs(*lon) > 180))
            throw ApiError(400, "Konum geçerli bir koordinat değil.");
        // maxDistanceKm defaults to 25 and is validated even without a position, though only the
        // distance filter uses it.
        const double maxKm = queryNumber(c, "maxDistanceKm").value_or(25);
        if (maxKm < 1 || maxKm > 500) throw ApiError(400, "\"maxDistanceKm\" 1 ile 500 arasında olmalı.");

        // The Tx holds the shared connection's mutex and one transaction for the whole handler, so
        // the candidate query, photosOf and the interests read see the same data.
        Tx tx(c.app.db);
        auto &db = tx.db();
        // If the caller's row is missing, mine stays empty and every candidate gets zero shared
        // interests.
        std::vector<std::string> mine;
        if (auto s = db.q("SELECT interests FROM users WHERE id = ?", c.userId); s.step())
            for (const auto &i : interestsFromJson(s.text(0)))
                mine.push_back(normalizedInterest(i));

        // ?1 is the caller and is reused throughout. The query drops self, unverified members,
        // anyone the caller already swiped with either decision, and blocks in either direction.
        // Column 13 counts joined attendee-row pairs on the same event. Absent
        // country/city/district filters are bound as NULL through the optional overload.
        auto s = db.q(
            "SELECT u.id, u.display_name, u.bio, u.country, u.city, u.district, u.avatar_url, u.interests, "
            "u.invited_by, u.latitude, u.longitude, u.last_seen_at, u.show_online, "
            "(SELECT count(*) FROM event_attendees a JOIN event_attendees b ON a.event_id = b.event_id "
            " WHERE a.user_id = u.id AND b.user_id = ?1) "
            "FROM users u WHERE u.id <> ?1 AND u.email_verified = 1 "
            "AND NOT EXISTS (SELECT 1 FROM swipes w WHERE w.swiper_id = ?1 AND w.target_id = u.id) "
            "AND NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.blocker_id = ?1 AND b.blocked_id = u.id) "
            "  OR (b.blocker_id = u.id AND b.blocked_id = ?1)) "
            "AND (?2 IS NULL OR u.country = ?2) AND (?3 IS NULL OR u.city = ?3) AND (?4 IS NULL OR "
            "u.district = ?4)",
            c.userId, country, city, district);
        // Threshold for the online flag: a candidate counts as online only if last seen at or
        // after this moment.
        const Millis activeFrom = activeSince(c.app);
        std::vector<Candidate> found;
        while (s.step()) {
            Candidate cand;
            const auto plat = s.optF64(9);
            const auto plon = s.optF64(10);
            // With a position, candidates lacking coordinates are dropped and those beyond maxKm
            // skipped. Without one, every row is kept.
            if (lat) {
                if (!plat || !plon) continue;
                cand.distance = haversineKm(*lat, *lon, *plat, *plon);
                if (cand.distance > maxKm) continue;
            }
            // shared keeps the candidate's own spelling of each interest, while its count feeds
            // the sort.
            const auto interests = interestsFromJson(s.text(7));
            json shared = json::array();
            for (const auto &i : interests)
                if (std::find(mine.begin(), mine.end(), normalizedInterest(i)) != mine.end())
                    shared.push_back(i);
            cand.shared = shared.size();
            // A NULL last_seen_at becomes 0, so such members fall behind everyone with a known
            // time on ties.
            cand.lastSeen = s.optI64(11).value_or(0);
            const std::string id = s.text(0);
            // NULL text columns become "" here, whereas avatarUrl uses textOrNull and stays JSON
            // null.
            const auto textOrEmpty = [&](int col) { return s.isNull(col) ? std::string() : s.text(col); };
            // The full item, including photosOf's lookup, is built for every surviving candidate
            // before sorting and cutting to limit.
            cand.item = json{{"id", id},
                             {"displayName", s.text(1)},
                             {"bio", textOrEmpty(2)},
                             {"country", textOrEmpty(3)},
                             {"city", textOrEmpty(4)},
                             {"district", textOrEmpty(5)},
                             {"avatarUrl", textOrNull(s, 6)},
                             {"photos", photosOf(db, id)},
                             {"interests", interests},
                             {"sharedInterests", shared},
                             {"sharedEvents", s.i64(13)},
                             {"referred", !s.isNull(8)},
                             {"online", s.i64(12) != 0 && cand.lastSeen >= activeFrom},
                             {"distanceKm", lat ? json(std::round(cand.distance * 10) / 10) : json()}};
            found.push_back(std::move(cand));
        }
        // Nearest first when a position is known; otherwise most in common, then most recently active.
        std::stable_sort(found.begin(), found.end(), [&](const Candidate &a, const Candidate &b) {
            // stable_sort keeps the query's row order for candidates equal on every key. With a
            // position, equal distances fall through to shared count and then lastSeen.
            if (lat && a.distance != b.distance) return a.distance < b.distance;
            if (a.shared != b.shared) return a.shared > b.shared;
            return a.lastSeen > b.lastSeen;
        });
        json items = json::array();
        // Takes the first limit items. For example, 23 candidates with limit 20 give 20 items and
        // hasMore true.
        for (std::size_t i = 0; i < found.size() && i < limit; ++i)
            items.push_back(std::move(found[i].item));
        c.ok(json{{"items", items}}, json{{"count", items.size()}, {"hasMore", found.size() > limit}});
    });

    r.post("/v1/matches", [](Ctx &c) {
        const json &b = c.body();
        const std::string target = reqString(b, "userId");
        const std::string decision = reqString(b, "decision");
        if (decision != "LIKE" && decision != "PASS")
            throw ApiError(400, "\"decision\" LIKE ya da PASS olmalı.");
        // Checked before taking the lock, since it needs no database read.
        if (target == c.userId) throw ApiError(400, "Kendi profilini değerlendiremezsin.");

        Tx tx(c.app.db);
        auto &db = tx.db();
        {
            // A missing, unverified or blocked target all answer with the same 404.
            auto s = db.q("SELECT 1 FROM users WHERE id = ? AND email_verified = 1", target);
            if (!s.step() || blockedEitherWay(db, c.userId, target)) throw ApiError(404, "Üye bulunamadı.");
        }
        // Only a LIKE requires the caller's own bio to be at least 20 characters after trim.
        // coalesce turns a NULL bio into "", and value_or(0) counts an unmeasurable bio as 0, so a
        // PASS is always allowed.
        if (decision == "LIKE") {
            auto s = db.q("SELECT coalesce(bio, '') FROM users WHERE id = ?", c.userId);
            s.step();
            if (utf8Length(trim(s.text(0))).value_or(0) < 20)
                throw ApiError(400, "Complete your profile: hakkında yazın en az 20 karakter olmalı.");
        }
        // Each caller/target direction holds at most one swipe, so a second decision, even PASS
        // then LIKE, gets 409. Only undoing the last swipe clears it.
        if (auto s = db.q("SELECT 1 FROM swipes WHERE swiper_id = ? AND target_id = ?", c.userId, target);
            s.step())
            throw ApiError(409, "Bu üyeyi zaten değerlendirdin.");
        const Millis now = c.app.clock.now();
        db.q("INSERT INTO swipes(swiper_id, target_id, decision, created_at) VALUES (?,?,?,?)", c.userId,
             target, decision, now)
            .run();
        // The new swipe's seq, stored with a match as swipe_seq so that undo can find the match
        // this like created.
        const auto seq = db.lastRowId();
        json answer{{"matched", false}, {"conversationId", nullptr}, {"matchId", nullptr}};
        if (decision == "LIKE") {
            // A match exists only when the target has already liked the caller.
            auto liked =
                db.q("SELECT 1 FROM swipes WHERE swiper_id = ? AND target_id = ? AND decision = 'LIKE'",
                     target, c.userId);
            if (liked.step()) {
                // The pair is stored with the smaller id in user_a, so both directions map to one
                // matches row.
                const std::string a = std::min(c.userId, target), bId = std::max(c.userId, target);
                std::string matchId;
                // An existing row for the pair is reused, so only a like that completes the pair
                // inserts a match.
                if (auto m = db.q("SELECT id FROM matches WHERE user_a = ? AND user_b = ?", a, bId);
                    m.step()) {
                    matchId = m.text(0);
                } else {
                    matchId = newId("mat_");
                    db.q("INSERT INTO matches(id, user_a, user_b, swipe_seq, created_at) VALUES (?,?,?,?,?)",
                         matchId, a, bId, seq, now)
                        .run();
                }
                answer = json{{"matched", true},
                              {"conversationId", directConversation(c.app, db, c.userId, target)},
                              {"matchId", matchId}};
            }
        }
        // Committing releases the lock. Any throw before this leaves Tx to roll back both the
        // swipe and the match.
        tx.commit();
        c.ok(answer);
    });

    // Undoes the caller's most recent swipe, the highest seq, whatever its decision.
    r.del("/v1/matches/swipes/last", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        auto s =
            db.q("SELECT seq, target_id, decision FROM swipes WHERE swiper_id = ? ORDER BY seq DESC LIMIT 1",
                 c.userId);
        if (!s.step()) throw ApiError(404, "Geri alınacak bir kaydırma yok.");
        const auto seq = s.i64(0);
        const std::string target = s.text(1);
        const std::string decision = s.text(2);
        // A match made by this like goes too; its chat only when nothing was written in it.
        auto m = db.q("SELECT id FROM matches WHERE swipe_seq = ?", seq);
        // Only a match whose swipe_seq is this swipe is removed. A match completed by the other
        // member's later like carries their seq and is left in place.
        if (m.step()) {
            db.q("DELETE FROM matches WHERE id = ?", m.text(0)).run();
            if (auto conv = findDirectConversation(db, c.userId, target)) {
                auto msgs = db.q("SELECT 1 FROM messages WHERE conversation_id = ? LIMIT 1", *conv);
                if (!msgs.step()) db.q("DELETE FROM conversations WHERE id = ?", *conv).run();
            }
        }
        // Once the swipe row is gone, the target passes the discover query's NOT EXISTS swipes
        // filter again.
        db.q("DELETE FROM swipes WHERE seq = ?", seq).run();
        tx.commit();
        c.ok(json{{"userId", target}, {"decision", decision}});
    });

    r.get("/v1/matches", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        // Matches come newest first, with id breaking ties on equal created_at.
        auto s = db.q(
            "SELECT m.id, m.created_at, CASE WHEN m.user_a = ?1 THEN m.user_b ELSE m.user_a END AS other "
            "FROM matches m WHERE (m.user_a = ?1 OR m.user_b = ?1) ORDER BY m.created_at DESC, m.id",
            c.userId);
        json list = json::array();
        while (s.step()) {
            const std::string other = s.text(2);
            // Blocked partners and vanished user rows are skipped at read time while their match
            // rows remain.
            if (blockedEitherWay(db, c.userId, other)) continue;
            auto u = db.q(
                "SELECT id, display_name, city, district, bio, avatar_url, interests FROM users WHERE id = ?",
                other);
            if (!u.step()) continue;
            // When no direct conversation exists, conversationId is sent as JSON null.
            const auto conv = findDirectConversation(db, c.userId, other);
            list.push_back(json{{"id", s.text(0)},
                                {"createdAt", isoTime(s.i64(1))},
                                {"conversationId", conv ? json(*conv) : json()},
                                {"user",
                                 {{"id", u.text(0)},
                                  {"displayName", u.text(1)},
                                  {"city", u.isNull(2) ? "" : u.text(2)},
                                  {"district", u.isNull(3) ? "" : u.text(3)},
                                  {"bio", u.isNull(4) ? "" : u.text(4)},
                                  {"avatarUrl", textOrNull(u, 5)},
                                  {"interests", interestsFromJson(u.text(6))},
                                  {"online", isActive(c.app, db, other)}}}});
        }
        c.ok(list);
    });
}

} // namespace tolami
