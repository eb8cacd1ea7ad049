/*
 * Database lookups shared by several route areas: blocks, presence, a member's photos and
 * interests, and brief member records. Each helper runs its queries on the Db it is given, so the
 * caller decides the transaction.
 */
#include "members.h"
#include "json_columns.h"

namespace tolami {

// Both directions are checked in one query, so the order of a and b does not matter.
bool blockedEitherWay(Db &db, const std::string &a, const std::string &b) {
    auto s = db.q("SELECT 1 FROM blocks WHERE (blocker_id = ? AND blocked_id = ?) OR (blocker_id = ? AND "
                  "blocked_id = ?)",
                  a, b, b, a);
    return s.step();
}

// Subtracts the presence window, in milliseconds, from now; a five-minute window would give now -
// 300000.
Millis activeSince(const App &app) {
    return app.clock.now() -
           std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.presenceWindow).count();
}

bool isActive(App &app, Db &db, const std::string &userId) {
    auto s = db.q("SELECT 1 FROM users WHERE id = ? AND show_online = 1 AND last_seen_at >= ?", userId,
                  activeSince(app));
    return s.step();
}

std::vector<std::string> photosOf(Db &db, const std::string &userId) {
    std::vector<std::string> out;
    // rowid breaks ties between photos with equal created_at, which keeps the order stable.
    auto s = db.q("SELECT url FROM photos WHERE user_id = ? ORDER BY created_at, rowid", userId);
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

std::vector<std::string> interestsFromJson(const std::string &text) {
    std::vector<std::string> out;
    // Parsing throws nothing: invalid text or a non-array gives an empty list, and elements that
    // are not strings are skipped.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto &v : j)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

json memberBrief(Db &db, const std::string &userId) {
    auto s = db.q("SELECT id, display_name, avatar_url FROM users WHERE id = ?", userId);
    // An unknown id gives JSON null rather than an error.
    if (!s.step()) return nullptr;
    return json{
        {"id", s.text(0)}, {"displayName", s.text(1)}, {"avatarUrl", textOrNull(s, 2)}};
}

bool memberExists(Db &db, const std::string &userId) {
    auto s = db.q("SELECT 1 FROM users WHERE id = ?", userId);
    return s.step();
}

} // namespace tolami
