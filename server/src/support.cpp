// Support tickets: a member opens tickets and reads the team's replies. There is no
// support desk in this server; with --dev a development route stands in for it.
#include "app.h"
#include "json_columns.h"
#include "http.h"

namespace tolami {

namespace {

// Reads columns by position, so it depends on the column order in kColumns. Reply and answered_at
// go through the null-aware helpers, so an unanswered ticket gives JSON null for both. created_at
// is always rendered as ISO text.
json ticketJson(Stmt &s)
{
    return json{{"id", s.text(0)},
                {"subject", s.text(1)},
                {"body", s.text(2)},
                {"status", s.text(3)},
                {"reply", textOrNull(s, 4)},
                {"createdAt", isoTime(s.i64(5))},
                {"answeredAt", timeOrNull(s, 6)}};
}

// The trailing space lets callers append a WHERE clause directly.
constexpr const char *kColumns = "SELECT id, subject, body, status, reply, created_at, answered_at "
                                 "FROM support_tickets ";

// Returns a null json value rather than throwing when no row has this id.
json ticketById(Db &db, const std::string &id)
{
    auto s = db.q(std::string(kColumns) + "WHERE id = ?", id);
    return s.step() ? ticketJson(s) : json();
}

} // namespace

void registerSupportRoutes(Router &r)
{
    r.get("/v1/support", [](Ctx &c) {
        Tx tx(c.app.db);
        // seq breaks ties between tickets created in the same millisecond, so the newest-first
        // order stays stable.
        auto s =
            tx->q(std::string(kColumns) + "WHERE user_id = ? ORDER BY created_at DESC, seq DESC", c.userId);
        json items = json::array();
        while (s.step())
            items.push_back(ticketJson(s));
        c.ok(items);
    });

    r.post("/v1/support", [](Ctx &c) {
        const json &b = c.body();
        // Both fields are checked before the transaction opens, so invalid input is refused
        // without touching the database.
        const std::string subject =
            checkedText(reqString(b, "subject"), 3, 120, "Konu en az 3 karakter olmalı.",
                        "Konu en fazla 120 karakter olabilir.");
        const std::string body =
            checkedText(reqString(b, "body"), 10, 4000, "Açıklama en az 10 karakter olmalı.",
                        "Açıklama en fazla 4000 karakter olabilir.");
        Tx tx(c.app.db);
        const std::string id = newId("tkt_");
        // Every new ticket starts as OPEN with no reply and no answered_at.
        tx->q("INSERT INTO support_tickets(id, user_id, subject, body, status, created_at) VALUES "
              "(?,?,?,?,'OPEN',?)",
              id, c.userId, subject, body, c.app.clock.now())
            .run();
        // Reads the row back inside the same transaction, before commit, so the response shows
        // exactly what was stored.
        json out = ticketById(tx.db(), id);
        tx.commit();
        c.ok(out, 201);
    });

    // Without devEndpoints only the two member routes exist. The answering route below is
    // registered as Access::Public and sets status, reply and answered time in one UPDATE.
    if (!r.app().cfg.devEndpoints) return;
    // Stands in for the support team: answers any ticket. Development only, like the mailbox.
    r.post(
        "/v1/dev/support/([^/]+)/answer",
        [](Ctx &c) {
            const std::string reply = checkedText(reqString(c.body(), "reply"), 1, 4000, "Yanıt boş olamaz.",
                                                  "Yanıt en fazla 4000 karakter olabilir.");
            Tx tx(c.app.db);
            tx->q("UPDATE support_tickets SET status = 'ANSWERED', reply = ?, answered_at = ? WHERE id = ?",
                  reply, c.app.clock.now(), c.param(1))
                .run();
            // An UPDATE that changed no row means no ticket has that id, so the route reports 404
            // instead of returning a null ticket.
            if (tx->changes() == 0) throw ApiError(404, "Destek talebi bulunamadı.");
            json out = ticketById(tx.db(), c.param(1));
            tx.commit();
            c.ok(out);
        },
        Access::Public);
}

} // namespace tolami
