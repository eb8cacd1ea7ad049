// Conversations and their messages: listing with a cursor, create-or-get,
// paging back in time, idempotent sends, edits within a window, deletes, read marks.
#include "app.h"
#include "json_columns.h"
#include "conversations.h"
#include "http.h"
#include "members.h"

#include <algorithm>
#include <charconv>

namespace tolami {

namespace {

// Upper bound on a message body; checkedBody holds bodies to 1..kMaxBody characters, so an empty
// body is refused and 4000 characters is the most accepted.
constexpr std::size_t kMaxBody = 4000;

// Reads columns by position in exactly the order of kMessageColumns, so every SELECT fed here must
// use that constant. edited_at and client_message_id may be NULL and then come out as JSON null.
json messageJson(Stmt &s) {
    // Columns: id, conversation_id, sender_id, body, created_at, edited_at, client_message_id
    return json{{"id", s.text(0)},
                {"conversationId", s.text(1)},
                {"senderId", s.text(2)},
                {"body", s.text(3)},
                {"createdAt", isoTime(s.i64(4))},
                {"editedAt", timeOrNull(s, 5)},
                {"clientMessageId", textOrNull(s, 6)}};
}

// One column list shared by every message query, so the positional reads in messageJson stay
// aligned with each SELECT that feeds it.
constexpr const char *kMessageColumns =
    "id, conversation_id, sender_id, body, created_at, edited_at, client_message_id";

// Looks a message up by id alone, with no conversation or sender check, and returns JSON null when
// no row exists. Callers check membership and ownership first.
json messageById(Db &db, const std::string &id) {
    auto s = db.q(std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?", id);
    if (!s.step()) return nullptr;
    return messageJson(s);
}

// Builds one conversation as seen by `me`: title and times from the conversations row, a brief for
// each member, the newest message, an unread count and an online flag. Returns JSON null if the
// conversation row is missing. The caller's own activity never sets online; only another member
// for whom isActive holds does.
json conversationJson(App &app, Db &db, const std::string &id, const std::string &me) {
    auto c = db.q("SELECT title, created_at, last_activity_at FROM conversations WHERE id = ?", id);
    if (!c.step()) return nullptr;
    json members = json::array();
    bool online = false;
    for (const auto &m : membersOf(db, id)) {
        members.push_back(memberBrief(db, m));
        if (m != me && isActive(app, db, m)) online = true;
    }
    // The newest message by time, with seq breaking a tie. When there are no messages, lastMessage
    // stays a default json, which is null.
    auto last =
        db.q(std::string("SELECT ") + kMessageColumns +
                 " FROM messages WHERE conversation_id = ? ORDER BY created_at DESC, seq DESC LIMIT 1",
             id);
    json lastMessage = last.step() ? messageJson(last) : json();
    // Counts other members' messages whose seq is past this member's last_read_seq, so the
    // caller's own messages never count as unread. If `me` has no member row, the subquery yields
    // NULL, the comparison is never true and the count is 0.
    auto unread =
        db.q("SELECT count(*) FROM messages WHERE conversation_id = ? AND sender_id <> ? AND seq > "
             "(SELECT last_read_seq FROM conversation_members WHERE conversation_id = ? AND user_id = ?)",
             id, me, id, me);
    // count(*) always yields exactly one row, so a single step is enough before reading column 0.
    unread.step();
    return json{{"id", id},
                {"title", textOrNull(c, 0)},
                {"members", members},
                {"lastMessage", lastMessage},
                {"unreadCount", unread.i64(0)},
                {"online", online},
                {"createdAt", isoTime(c.i64(1))},
                {"updatedAt", isoTime(c.i64(2))}};
}

// Members of a conversation only; others learn nothing about it.
void requireMember(Db &db, const std::string &conversationId, const std::string &userId) {
    if (!isMember(db, conversationId, userId)) throw ApiError(404, "Sohbet bulunamadı.");
}

// Reads the required "body" string and holds it to 1..kMaxBody characters, with separate errors
// for empty and too long. Both send and edit use it.
std::string checkedBody(const json &b) {
    return checkedText(reqString(b, "body"), 1, kMaxBody, "Mesaj boş olamaz.",
                       "Mesaj en fazla 4000 karakter olabilir.");
}

// The own message of this conversation, or 403/404 as fits.
void requireOwnMessage(Db &db, const std::string &conversationId, const std::string &messageId,
                       const std::string &me, const char *notOwn, Millis *createdAt = nullptr) {
    // Matching on both id and conversation_id means a message id that belongs to another
    // conversation answers 404, never 403.
    auto s = db.q("SELECT sender_id, created_at FROM messages WHERE id = ? AND conversation_id = ?",
                  messageId, conversationId);
    if (!s.step()) throw ApiError(404, "Mesaj bulunamadı.");
    // Ownership is checked only after existence, so another member's message in a shared
    // conversation gives 403 with the caller's notOwn text.
    if (s.text(0) != me) throw ApiError(403, notOwn);
    // createdAt is optional. The edit route passes it to check the edit window, and delete passes
    // nothing.
    if (createdAt) *createdAt = s.i64(1);
}

// True only for one-to-one conversations (direct_key not NULL) where a block exists in either
// direction between `me` and another member. Group conversations and unknown ids return false, so
// blocks never stop group messages.
bool blockedInDirect(Db &db, const std::string &conversationId, const std::string &me) {
    auto s = db.q("SELECT direct_key FROM conversations WHERE id = ?", conversationId);
    if (!s.step() || s.isNull(0)) return false;
    for (const auto &m : membersOf(db, conversationId))
        if (m != me && blockedEitherWay(db, me, m)) return true;
    return false;
}

} // namespace

void registerMessageRoutes(Router &r) {
    r.get("/v1/messages/conversations", [](Ctx &c) {
        // One row beyond this limit is fetched below, to learn whether another page follows.
        const int limit = c.limit(20, 50);
        std::optional<Millis> cursorTime;
        std::string cursorId;
        // The cursor has the form "<last_activity_at>_<id>", e.g. "5000_cnv_ab": the digits before
        // the first underscore are the time, and the rest, underscores included, is the id. A
        // missing underscore, non-digits or extra characters before it give 400.
        if (const auto cursor = c.query("cursor"); cursor && !cursor->empty()) {
            const auto sep = cursor->find('_');
            Millis t = 0;
            const auto [ptr, ec] =
                std::from_chars(cursor->data(), cursor->data() + std::min(sep, cursor->size()), t);
            if (sep == std::string::npos || ec != std::errc() || ptr != cursor->data() + sep)
                throw ApiError(400, "\"cursor\" geçersiz.");
            cursorTime = t;
            cursorId = cursor->substr(sep + 1);
        }
        // Keyset paging: rows come strictly after the cursor in (last_activity_at DESC, id DESC)
        // order. With no cursor, cursorTime is unset, ?2 IS NULL holds and every row is admitted.
        // limit + 1 rows are asked for so the extra one reveals hasMore.
        Tx tx(c.app.db);
        auto &db = tx.db();
        // Newest activity first; one-to-one chats with a blocked member are hidden.
        auto s =
            db.q("SELECT c.id, c.last_activity_at FROM conversations c "
                 "JOIN conversation_members me ON me.conversation_id = c.id AND me.user_id = ?1 "
                 "WHERE (?2 IS NULL OR c.last_activity_at < ?2 OR (c.last_activity_at = ?2 AND c.id < ?3)) "
                 "AND NOT (c.direct_key IS NOT NULL AND EXISTS (SELECT 1 FROM conversation_members o "
                 "  JOIN blocks b ON (b.blocker_id = ?1 AND b.blocked_id = o.user_id) "
                 "    OR (b.blocker_id = o.user_id AND b.blocked_id = ?1) "
                 "  WHERE o.conversation_id = c.id AND o.user_id <> ?1)) "
                 "ORDER BY c.last_activity_at DESC, c.id DESC LIMIT ?4",
                 c.userId, cursorTime, cursorId, limit + 1);
        std::vector<std::pair<std::string, Millis>> rows;
        while (s.step())
            rows.emplace_back(s.text(0), s.i64(1));
        // Example: with limit 20 and 21 rows returned, hasMore is true and the 21st row is dropped
        // before any JSON is built.
        const bool hasMore = rows.size() > static_cast<std::size_t>(limit);
        if (hasMore) rows.pop_back();
        json items = json::array();
        for (const auto &[id, at] : rows)
            items.push_back(conversationJson(c.app, db, id, c.userId));
        // The next cursor comes from the last kept row, so the following request starts strictly
        // after it. The id tiebreak keeps conversations that share a last_activity_at from being
        // skipped or repeated.
        json next = hasMore ? json(std::to_string(rows.back().second) + "_" + rows.back().first) : json();
        c.ok(items, json{{"hasMore", hasMore}, {"nextCursor", next}});
    });

    r.post("/v1/messages/conversations", [](Ctx &c) {
        const json &b = c.body();
        // participantIds must be an array of strings. The caller's own id is dropped and
        // duplicates are collapsed.
        if (!b.contains("participantIds") || !b.at("participantIds").is_array())
            throw ApiError(400, "\"participantIds\" alanı üye kimliklerinin listesi olmalı.");
        std::vector<std::string> others;
        for (const auto &v : b.at("participantIds")) {
            if (!v.is_string())
                throw ApiError(400, "\"participantIds\" alanı üye kimliklerinin listesi olmalı.");
            const std::string id = v.get<std::string>();
            if (id != c.userId && std::find(others.begin(), others.end(), id) == others.end())
                others.push_back(id);
        }
        // After self and duplicates are dropped, 1 to 20 others are allowed. For example, [me, u2,
        // u2] leaves only u2 and makes a one-to-one chat.
        if (others.empty()) throw ApiError(400, "Sohbet için en az bir katılımcı gerekli.");
        if (others.size() > 20) throw ApiError(400, "Bir sohbette en fazla 20 katılımcı olabilir.");
        std::optional<std::string> title;
        // A missing or blank title means no title. Only the group branch stores it; the direct
        // branch ignores it.
        if (auto t = optString(b, "title"); t && !trim(*t).empty())
            title = checkedText(*t, 1, 80, "", "Sohbet başlığı en fazla 80 karakter olabilir.");

        Tx tx(c.app.db);
        auto &db = tx.db();
        // Each other member must be verified and not blocked either way (404, which hides the
        // block) and already matched with the caller (403). A single failure rejects the whole
        // request before anything is written.
        for (const auto &o : others) {
            auto s = db.q("SELECT 1 FROM users WHERE id = ? AND email_verified = 1", o);
            if (!s.step() || blockedEitherWay(db, c.userId, o)) throw ApiError(404, "Üye bulunamadı.");
            if (!matched(db, c.userId, o))
                throw ApiError(403, "Sohbet başlatmak için önce eşleşmeniz gerekiyor.");
        }
        std::string id;
        int status = 200;
        // One other member means a direct chat: directConversation returns the existing one or
        // creates it, and the earlier lookup decides between 200 (existing) and 201 (new).
        if (others.size() == 1) {
            const bool existed = findDirectConversation(db, c.userId, others[0]).has_value();
            id = directConversation(c.app, db, c.userId, others[0]);
            status = existed ? 200 : 201;
        } else {
            // Groups are never deduplicated. Each request makes a new conversation with direct_key
            // NULL, joins all members at the same instant and answers 201.
            id = newId("cnv_");
            const Millis now = c.app.clock.now();
            db.q("INSERT INTO conversations(id, title, direct_key, created_at, last_activity_at) VALUES "
                 "(?,?,NULL,?,?)",
                 id, title, now, now)
                .run();
            // The caller is appended last, so they also become a member of the new group.
            others.push_back(c.userId);
            for (const auto &m : others)
                db.q("INSERT INTO conversation_members(conversation_id, user_id, joined_at) VALUES (?,?,?)",
                     id, m, now)
                    .run();
            status = 201;
        }
        // Built inside the transaction, so the response reflects the rows just written.
        json conv = conversationJson(c.app, db, id, c.userId);
        tx.commit();
        c.ok(conv, status);
    });

    r.get("/v1/messages/conversations/([^/]+)/messages", [](Ctx &c) {
        const std::string conv = c.param(1);
        // Pages run from newest to oldest through `before`. One row beyond the limit is fetched to
        // set hasMore.
        const int limit = c.limit(50, 100);
        std::optional<Millis> before;
        // `before` must parse as an ISO time. Only messages strictly older than it are returned.
        if (const auto v = c.query("before"); v && !v->empty()) {
            before = parseIsoTime(*v);
            if (!before) throw ApiError(400, "\"before\" geçerli bir zaman değil.");
        }
        Tx tx(c.app.db);
        auto &db = tx.db();
        // Non-members get the same 404 as a missing conversation.
        requireMember(db, conv, c.userId);
        auto s = db.q(std::string("SELECT ") + kMessageColumns +
                          " FROM messages WHERE conversation_id = ? AND (? IS NULL OR created_at < ?) "
                          "ORDER BY created_at DESC, seq DESC LIMIT ?",
                      conv, before, before, limit + 1);
        json page = json::array();
        while (s.step())
            page.push_back(messageJson(s));
        // Example: with limit 50 and 51 rows, the 51st row, which is the oldest, is dropped.
        const bool hasMore = page.size() > static_cast<std::size_t>(limit);
        if (hasMore) page.erase(page.end() - 1);
        // The query ran newest first; the reversal hands the client the page oldest to newest.
        std::reverse(page.begin(), page.end());
        c.ok(page, json{{"hasMore", hasMore}});
    });

    r.post("/v1/messages/conversations/([^/]+)/messages", [](Ctx &c) {
        const std::string conv = c.param(1);
        const json &b = c.body();
        // Input is validated before the transaction, so malformed bodies fail before any database
        // work.
        const std::string body = checkedBody(b);
        std::optional<std::string> clientId = optString(b, "clientMessageId");
        // An empty clientMessageId counts as absent. One longer than 100 characters is refused.
        if (clientId && clientId->empty()) clientId.reset();
        if (clientId && clientId->size() > 100)
            throw ApiError(400, "\"clientMessageId\" en fazla 100 karakter olabilir.");

        Tx tx(c.app.db);
        auto &db = tx.db();
        requireMember(db, conv, c.userId);
        // The retry lookup is scoped to conversation and sender, so two members can use the same
        // client id without colliding. It runs before the block check, so a retry still gets its
        // first message back with 200 even if a block appeared in between.
        if (clientId) {
            // A retried send answers with the message stored the first time.
            auto s = db.q("SELECT id FROM messages WHERE conversation_id = ? AND sender_id = ? AND "
                          "client_message_id = ?",
                          conv, c.userId, *clientId);
            if (s.step()) {
                c.ok(messageById(db, s.text(0)), 200);
                return;
            }
        }
        // Only one-to-one chats are closed by a block; group sends go on.
        if (blockedInDirect(db, conv, c.userId)) throw ApiError(403, "Bu sohbete mesaj gönderemezsin.");
        // Times are unique and rising within a conversation, so paging by time never splits a tie.
        Millis at = c.app.clock.now();
        // at is the later of now and the latest created_at plus one. For example, now 1000 with a
        // message already at 1000 gives 1001. With no messages, max() is NULL and now is used.
        if (auto s = db.q("SELECT max(created_at) FROM messages WHERE conversation_id = ?", conv);
            s.step() && !s.isNull(0))
            at = std::max(at, s.i64(0) + 1);
        const std::string id = newId("msg_");
        db.q("INSERT INTO messages(id, conversation_id, sender_id, body, client_message_id, created_at) "
             "VALUES (?,?,?,?,?,?)",
             id, conv, c.userId, body, clientId, at)
            .run();
        // seq is the row id of this insert, the number that read marks and unread counts compare
        // against.
        const auto seq = db.lastRowId();
        // Moving last_activity_at to the message time lifts the conversation to the top of the
        // conversation list.
        db.q("UPDATE conversations SET last_activity_at = ? WHERE id = ?", at, conv).run();
        // The sender counts as having read their own message, so their mark moves up to it.
        db.q("UPDATE conversation_members SET last_read_seq = ? WHERE conversation_id = ? AND user_id = ?",
             seq, conv, c.userId)
            .run();
        // Read back before commit, so the response matches the stored row.
        json msg = messageById(db, id);
        tx.commit();
        c.ok(msg, 201);
    });

    r.patch("/v1/messages/conversations/([^/]+)/messages/([^/]+)", [](Ctx &c) {
        const std::string conv = c.param(1), messageId = c.param(2);
        const std::string body = checkedBody(c.body());
        Tx tx(c.app.db);
        auto &db = tx.db();
        // Membership is checked first, so a non-member gets 404 whatever message id is given.
        requireMember(db, conv, c.userId);
        Millis createdAt = 0;
        requireOwnMessage(db, conv, messageId, c.userId, "Yalnızca kendi mesajlarını düzeltebilirsin.",
                          &createdAt);
        // editWindow is converted to milliseconds to compare with the Millis timestamps. The error
        // text reports editWindow.count() in the window's own unit.
        const auto window =
            std::chrono::duration_cast<std::chrono::milliseconds>(c.app.cfg.editWindow).count();
        const Millis now = c.app.clock.now();
        // An edit exactly at the end of the window is still allowed. A createdAt pushed slightly
        // past now by the send route's +1 rule gives a negative age and passes.
        if (now - createdAt > window)
            throw ApiError(403, "Mesajlar yalnızca gönderildikten sonraki " +
                                    std::to_string(c.app.cfg.editWindow.count()) +
                                    " dakika içinde düzeltilebilir.");
        // edited_at records the edit time while created_at stays as it was, so paging order does
        // not change.
        db.q("UPDATE messages SET body = ?, edited_at = ? WHERE id = ?", body, now, messageId).run();
        json msg = messageById(db, messageId);
        tx.commit();
        c.ok(msg);
    });

    r.del("/v1/messages/conversations/([^/]+)/messages/([^/]+)", [](Ctx &c) {
        const std::string conv = c.param(1), messageId = c.param(2);
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireMember(db, conv, c.userId);
        requireOwnMessage(db, conv, messageId, c.userId, "Yalnızca kendi mesajlarını silebilirsin.");
        // Deleting leaves last_activity_at and every read mark as they were.
        db.q("DELETE FROM messages WHERE id = ?", messageId).run();
        tx.commit();
        c.ok(json{{"id", messageId}, {"deleted", true}});
    });

    r.post("/v1/messages/conversations/([^/]+)/read", [](Ctx &c) {
        const std::string conv = c.param(1);
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireMember(db, conv, c.userId);
        // max() keeps the mark from ever moving backwards, and coalesce gives 0 for a conversation
        // with no messages. The mark covers all messages, including the caller's own.
        db.q("UPDATE conversation_members SET last_read_seq = max(last_read_seq, "
             "(SELECT coalesce(max(seq), 0) FROM messages WHERE conversation_id = ?1)) "
             "WHERE conversation_id = ?1 AND user_id = ?2",
             conv, c.userId)
            .run();
        tx.commit();
        // unreadCount is answered as 0 without a recount, since the mark now reaches the newest
        // seq.
        c.ok(json{{"conversationId", conv}, {"unreadCount", 0}});
    });
}

} // namespace tolami
