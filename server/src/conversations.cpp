/*
 * Manages one-to-one conversations and membership lookups over the conversations,
 * conversation_members and matches tables. A pair of member ids maps to a single direct_key in
 * either order, so directConversation returns the existing conversation when one is found and
 * otherwise creates it with both members. The remaining functions answer membership, member order
 * and match questions by querying inside the caller's transaction.
 */
#include "conversations.h"

namespace tolami {

namespace {
// The smaller id goes first, so ("u2","u1") and ("u1","u2") both give "u1|u2". direct_key is
// UNIQUE, so each pair has at most one direct conversation.
std::string directKey(const std::string &a, const std::string &b) {
    return a < b ? a + "|" + b : b + "|" + a;
}
} // namespace

std::optional<std::string> findDirectConversation(Db &db, const std::string &a, const std::string &b) {
    auto s = db.q("SELECT id FROM conversations WHERE direct_key = ?", directKey(a, b));
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

std::string directConversation(App &app, Db &db, const std::string &a, const std::string &b) {
    if (auto existing = findDirectConversation(db, a, b)) return *existing;
    const std::string id = newId("cnv_");
    const Millis now = app.clock.now();
    db.q("INSERT INTO conversations(id, title, direct_key, created_at, last_activity_at) VALUES "
         "(?,NULL,?,?,?)",
         id, directKey(a, b), now, now)
        .run();
    // Both members get the same joined_at. membersOf then orders them by user_id.
    for (const auto &m : {a, b})
        db.q("INSERT INTO conversation_members(conversation_id, user_id, joined_at) VALUES (?,?,?)", id, m,
             now)
            .run();
    return id;
}

bool isMember(Db &db, const std::string &conversationId, const std::string &userId) {
    auto s = db.q("SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?",
                  conversationId, userId);
    return s.step();
}

std::vector<std::string> membersOf(Db &db, const std::string &conversationId) {
    std::vector<std::string> out;
    auto s =
        db.q("SELECT user_id FROM conversation_members WHERE conversation_id = ? ORDER BY joined_at, user_id",
             conversationId);
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

bool matched(Db &db, const std::string &a, const std::string &b) {
    // A match row stores the smaller id in user_a, so the pair is normalised the same way before
    // the lookup.
    auto s = db.q("SELECT 1 FROM matches WHERE user_a = ? AND user_b = ?", std::min(a, b), std::max(a, b));
    return s.step();
}

} // namespace tolami
