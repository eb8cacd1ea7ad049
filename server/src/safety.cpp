// Blocks and reports. A block hides both members from each other (deck, active
// list, matches, chat list) and stops new messages; the existing chat stays readable.
#include "app.h"
#include "json_columns.h"
#include "http.h"
#include "members.h"

namespace tolami {

namespace {

// Longest report reason accepted. A reason must also have at least one character.
constexpr std::size_t kMaxReason = 500;

// Another verified-or-not existing member; self and unknown ids are refused.
std::string targetOf(Ctx &c, Db &db)
{
    // userId is trimmed before the checks, so " u1 " names u1. A blank value or the caller's own
    // id gives 400.
    const std::string target = trim(reqString(c.body(), "userId"));
    if (target.empty()) throw ApiError(400, "\"userId\" alanı boş olamaz.");
    if (target == c.userId) throw ApiError(400, "Kendini engelleyemez ya da bildiremezsin.");
    // Existence is checked on the same connection, inside the same transaction, as the write that
    // follows.
    if (!memberExists(db, target)) throw ApiError(404, "Üye bulunamadı.");
    return target;
}

} // namespace

void registerSafetyRoutes(Router &r)
{
    r.get("/v1/safety/blocks", [](Ctx &c) {
        Tx tx(c.app.db);
        // Lists only blocks the caller made, newest first. Blocks other members placed on the
        // caller are not shown.
        auto s = tx->q("SELECT u.id, u.display_name, u.avatar_url, b.created_at FROM blocks b "
                       "JOIN users u ON u.id = b.blocked_id WHERE b.blocker_id = ? "
                       "ORDER BY b.created_at DESC, u.id",
                       c.userId);
        json items = json::array();
        while (s.step())
            items.push_back(json{{"user",
                                  {{"id", s.text(0)},
                                   {"displayName", s.text(1)},
                                   {"avatarUrl", textOrNull(s, 2)}}},
                                 {"createdAt", isoTime(s.i64(3))}});
        c.ok(items);
    });

    r.post("/v1/safety/blocks", [](Ctx &c) {
        c.body();
        Tx tx(c.app.db);
        auto &db = tx.db();
        const std::string target = targetOf(c, db);
        // INSERT OR IGNORE makes a repeated block a no-op. changes() then reads 0 and the reply is
        // 200 instead of 201.
        db.q("INSERT OR IGNORE INTO blocks(blocker_id, blocked_id, created_at) VALUES (?,?,?)", c.userId,
             target, c.app.clock.now())
            .run();
        const bool created = db.changes() > 0;
        // A call still ringing between the two ends now rather than ringing into a block.
        db.q("UPDATE calls SET status = 'ENDED', ended_at = ?1 WHERE status IN ('RINGING','ACTIVE') AND "
             "((caller_id = ?2 AND callee_id = ?3) OR (caller_id = ?3 AND callee_id = ?2))",
             c.app.clock.now(), c.userId, target)
            .run();
        // The block and the call update commit together or not at all.
        tx.commit();
        c.ok(json{{"userId", target}, {"blocked", true}}, created ? 201 : 200);
    });

    r.del("/v1/safety/blocks/([^/]+)", [](Ctx &c) {
        const std::string target = c.param(1);
        Tx tx(c.app.db);
        // Only the caller's own block is removed; a block the other member made stays in place.
        // When nothing is removed the answer is 404.
        tx->q("DELETE FROM blocks WHERE blocker_id = ? AND blocked_id = ?", c.userId, target).run();
        if (tx->changes() == 0) throw ApiError(404, "Bu üye engellenmemiş.");
        tx.commit();
        c.ok(json{{"userId", target}, {"blocked", false}});
    });

    r.post("/v1/safety/reports", [](Ctx &c) {
        const json &b = c.body();
        // The reason is validated before the transaction; the target is checked inside it.
        const std::string reason =
            checkedText(reqString(b, "reason"), 1, kMaxReason, "Bildirim nedeni gerekli.",
                        "Bildirim nedeni en fazla 500 karakter olabilir.");
        Tx tx(c.app.db);
        auto &db = tx.db();
        const std::string target = targetOf(c, db);
        const std::string id = newId("rpt_");
        const Millis now = c.app.clock.now();
        // Each call adds a new report, so repeated reports against the same member are not merged.
        // Status always starts as OPEN.
        db.q("INSERT INTO reports(id, reporter_id, reported_id, reason, status, created_at) VALUES "
             "(?,?,?,?,'OPEN',?)",
             id, c.userId, target, reason, now)
            .run();
        tx.commit();
        c.ok(json{{"id", id},
                  {"userId", target},
                  {"reason", reason},
                  {"status", "OPEN"},
                  {"createdAt", isoTime(now)}},
             201);
    });

    r.get("/v1/safety/reports/mine", [](Ctx &c) {
        Tx tx(c.app.db);
        auto s =
            tx->q("SELECT id, reported_id, reason, status, created_at FROM reports WHERE reporter_id = ? "
                  "ORDER BY created_at DESC, id",
                  c.userId);
        // reported_id is read as nullable, so userId may come back as null.
        json items = json::array();
        while (s.step())
            items.push_back(json{{"id", s.text(0)},
                                 {"userId", textOrNull(s, 1)},
                                 {"reason", s.text(2)},
                                 {"status", s.text(3)},
                                 {"createdAt", isoTime(s.i64(4))}});
        c.ok(items);
    });
}

} // namespace tolami
