// Community groups, their posts, and the general image upload the composer uses.
#include "app.h"
#include "json_columns.h"
#include "http.h"
#include "media.h"
#include "members.h"


namespace tolami {

namespace {

// ?1 is the id and ?2 is the viewer, bound in that order. The count subquery gives memberCount,
// and the EXISTS subquery gives 0 or 1, which becomes the boolean "joined". Returns JSON null when
// no community has this id.
json communityJson(Db &db, const std::string &id, const std::string &me)
{
    auto s = db.q("SELECT id, name, description, visibility, created_at, "
                  "(SELECT count(*) FROM community_members m WHERE m.community_id = c.id), "
                  "EXISTS (SELECT 1 FROM community_members m WHERE m.community_id = c.id AND m.user_id = ?2) "
                  "FROM communities c WHERE id = ?1",
                  id, me);
    if (!s.step()) return nullptr;
    return json{{"id", s.text(0)},
                {"name", s.text(1)},
                {"description", textOrNull(s, 2)},
                {"visibility", s.text(3)},
                {"createdAt", isoTime(s.i64(4))},
                {"memberCount", s.i64(5)},
                {"joined", s.i64(6) != 0}};
}

// Public groups are open to every member; others only to their members.
void requireVisible(Db &db, const std::string &id, const std::string &me)
{
    // A private community the viewer has not joined gets the same 404 as a missing id.
    auto s = db.q("SELECT 1 FROM communities c WHERE id = ?1 AND (visibility = 'PUBLIC' OR EXISTS "
                  "(SELECT 1 FROM community_members m WHERE m.community_id = c.id AND m.user_id = ?2))",
                  id, me);
    if (!s.step()) throw ApiError(404, "Topluluk bulunamadı.");
}

// Joins the author's user row for the name and avatar. Returns null when no row matches.
json postJson(Db &db, const std::string &id)
{
    auto s =
        db.q("SELECT p.id, p.community_id, p.author_id, u.display_name, u.avatar_url, p.body, p.image_url, "
             "p.created_at FROM posts p JOIN users u ON u.id = p.author_id WHERE p.id = ?",
             id);
    if (!s.step()) return nullptr;
    return json{{"id", s.text(0)},
                {"communityId", s.text(1)},
                {"author",
                 {{"id", s.text(2)},
                  {"displayName", s.text(3)},
                  {"avatarUrl", textOrNull(s, 4)}}},
                {"body", s.text(5)},
                {"imageUrl", textOrNull(s, 6)},
                {"createdAt", isoTime(s.i64(7))}};
}

} // namespace

void registerCommunityRoutes(Router &r)
{
    // Lists public communities plus those the user belongs to, oldest first. Nothing is written,
    // and tx is never committed, so the transaction rolls back when it goes out of scope.
    r.get("/v1/communities", [](Ctx &c) {
        Tx tx(c.app.db);
        auto &db = tx.db();
        auto s = db.q("SELECT id FROM communities c WHERE visibility = 'PUBLIC' OR EXISTS (SELECT 1 FROM "
                      "community_members m WHERE m.community_id = c.id AND m.user_id = ?) "
                      "ORDER BY created_at, id",
                      c.userId);
        // The ids are gathered first, then each is expanded with its own query through
        // communityJson.
        std::vector<std::string> ids;
        while (s.step())
            ids.push_back(s.text(0));
        json items = json::array();
        for (const auto &id : ids)
            items.push_back(communityJson(db, id, c.userId));
        c.ok(items);
    });

    r.post("/v1/communities", [](Ctx &c) {
        const json &b = c.body();
        const std::string name =
            checkedText(reqString(b, "name"), 2, 80, "Topluluk adı en az 2 karakter olmalı.",
                        "Topluluk adı en fazla 80 karakter olabilir.");
        std::optional<std::string> description;
        // A description that is blank after trimming is treated as absent and stored as NULL.
        if (auto d = optString(b, "description"); d && !trim(*d).empty())
            description = checkedText(*d, 1, 500, "", "Açıklama en fazla 500 karakter olabilir.");
        const std::string visibility = optString(b, "visibility").value_or("PUBLIC");
        if (visibility != "PUBLIC") throw ApiError(400, "\"visibility\" yalnızca \"PUBLIC\" olabilir.");
        Tx tx(c.app.db);
        auto &db = tx.db();
        const std::string id = newId("com_");
        const Millis now = c.app.clock.now();
        db.q("INSERT INTO communities(id, name, description, visibility, owner_id, created_at) VALUES "
             "(?,?,?,?,?,?)",
             id, name, description, visibility, c.userId, now)
            .run();
        // The creator joins in the same transaction, so a new community starts with memberCount 1
        // and joined true.
        db.q("INSERT INTO community_members(community_id, user_id, joined_at) VALUES (?,?,?)", id, c.userId,
             now)
            .run();
        json out = communityJson(db, id, c.userId);
        tx.commit();
        c.ok(out, 201);
    });

    r.post("/v1/communities/([^/]+)/join", [](Ctx &c) {
        const std::string id = c.param(1);
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireVisible(db, id, c.userId);
        // INSERT OR IGNORE makes joining twice a no-op that keeps the first joined_at; the key is
        // (community_id, user_id).
        db.q("INSERT OR IGNORE INTO community_members(community_id, user_id, joined_at) VALUES (?,?,?)", id,
             c.userId, c.app.clock.now())
            .run();
        json out = communityJson(db, id, c.userId);
        tx.commit();
        c.ok(out);
    });

    r.get("/v1/communities/([^/]+)/posts", [](Ctx &c) {
        const std::string id = c.param(1);
        const int limit = c.limit(20, 50);
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireVisible(db, id, c.userId);
        // Newest first. seq orders posts that share a created_at millisecond.
        auto s =
            db.q("SELECT id FROM posts WHERE community_id = ? ORDER BY created_at DESC, seq DESC LIMIT ?", id,
                 limit);
        std::vector<std::string> ids;
        while (s.step())
            ids.push_back(s.text(0));
        json items = json::array();
        for (const auto &p : ids)
            items.push_back(postJson(db, p));
        c.ok(items);
    });

    r.post("/v1/communities/([^/]+)/posts", [](Ctx &c) {
        const std::string id = c.param(1);
        const json &b = c.body();
        const std::string body = checkedText(reqString(b, "body"), 1, 2000, "Paylaşım boş olamaz.",
                                             "Paylaşım en fazla 2000 karakter olabilir.");
        std::optional<std::string> image = optString(b, "imageUrl");
        // A blank imageUrl is treated as no image before the stored-image check.
        if (image && trim(*image).empty()) image.reset();
        // Only pictures uploaded here: a foreign address would make every reader fetch it.
        if (image && !isStoredImageUrl(*image))
            throw ApiError(400, "\"imageUrl\" bu sunucuya yüklenmiş bir görsel olmalı.");
        Tx tx(c.app.db);
        auto &db = tx.db();
        requireVisible(db, id, c.userId);
        // Visibility is not enough to post. A public community can be read by anyone, but only
        // members may post, and others get 403.
        auto m = db.q("SELECT 1 FROM community_members WHERE community_id = ? AND user_id = ?", id, c.userId);
        if (!m.step()) throw ApiError(403, "Paylaşım yapmak için önce topluluğa katılmalısın.");
        const std::string postId = newId("pst_");
        db.q("INSERT INTO posts(id, community_id, author_id, body, image_url, created_at) VALUES "
             "(?,?,?,?,?,?)",
             postId, id, c.userId, body, image, c.app.clock.now())
            .run();
        json out = postJson(db, postId);
        tx.commit();
        c.ok(out, 201);
    });

    r.post("/v1/uploads", [](Ctx &c) {
        if (!c.req.is_multipart_form_data() || !c.req.has_file("file"))
            throw ApiError(400, "\"file\" dosyası gerekli (multipart/form-data).");
        // The bytes of the "file" part go to storeImage, and the URL it returns is sent back with
        // 201.
        c.ok(json{{"url", storeImage(c.app, c.req.files.find("file")->second.content)}}, 201);
    });
}

} // namespace tolami
