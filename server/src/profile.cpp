// The member's own profile, gallery and avatar.
#include "app.h"
#include "json_columns.h"
#include "http.h"
#include "media.h"
#include "members.h"

#include <cmath>

namespace tolami {

namespace {

// Cap on gallery photos per member, checked against the current count before a new row is
// inserted.
constexpr std::size_t kMaxPhotos = 6;
// Cap on interests, counted after blanks and duplicates are removed.
constexpr std::size_t kMaxInterests = 10;

// Reads the caller's full profile, including private fields such as email, address and invite
// code. A missing user gives 404. referred is true when invited_by is set, and integer flags
// become booleans.
json ownProfile(Db &db, const std::string &id) {
    auto s =
        db.q("SELECT id, email, display_name, bio, address, avatar_url, interests, country, city, district, "
             "latitude, longitude, show_map_location, show_online, invite_code, invited_by, email_verified, "
             "created_at FROM users WHERE id = ?",
             id);
    if (!s.step()) throw ApiError(404, "Profil bulunamadı.");
    return json{{"id", s.text(0)},
                {"email", s.text(1)},
                {"displayName", s.text(2)},
                {"bio", textOrNull(s, 3)},
                {"address", textOrNull(s, 4)},
                {"avatarUrl", textOrNull(s, 5)},
                {"interests", interestsFromJson(s.text(6))},
                {"photos", photosOf(db, id)},
                {"country", textOrNull(s, 7)},
                {"city", textOrNull(s, 8)},
                {"district", textOrNull(s, 9)},
                {"latitude", numberOrNull(s, 10)},
                {"longitude", numberOrNull(s, 11)},
                {"showMapLocation", s.i64(12) != 0},
                {"showOnline", s.i64(13) != 0},
                {"inviteCode", s.text(14)},
                {"referred", !s.isNull(15)},
                {"emailVerified", s.i64(16) != 0},
                {"createdAt", isoTime(s.i64(17))}};
}

// A nullable text member: absent → untouched, null or blank → cleared.
std::optional<std::optional<std::string>> nullableText(const json &b, const char *key, std::size_t maxChars,
                                                       const std::string &tooLong) {
    if (!b.contains(key)) return std::nullopt;
    if (b.at(key).is_null()) return std::optional<std::string>{};
    // Any type other than null or string is refused with 400.
    if (!b.at(key).is_string()) throw ApiError(400, std::string("\"") + key + "\" alanı metin olmalı.");
    std::string v = checkedText(b.at(key).get<std::string>(), 0, maxChars, "", tooLong);
    // Text that comes back empty from checkedText is stored as NULL, never as an empty string.
    if (v.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(v)};
}

// Uses the same three states as nullableText, but for a number: absent, null to clear, or a value
// with |v| ≤ limit. For example, latitude 91 against limit 90 gives 400.
std::optional<std::optional<double>> coordinate(const json &b, const char *key, double limit) {
    if (!b.contains(key)) return std::nullopt;
    if (b.at(key).is_null()) return std::optional<double>{};
    const double v = reqNumber(b, key);
    if (std::fabs(v) > limit)
        throw ApiError(400, std::string("\"") + key + "\" geçerli bir koordinat değil.");
    return std::optional<double>{v};
}

// An absent key gives nullopt. A present key must hold whatever reqBool accepts.
std::optional<bool> optBool(const json &b, const char *key) {
    if (!b.contains(key)) return std::nullopt;
    return reqBool(b, key);
}

// Returns a reference into the request's file map, valid only while c.req lives. The request must
// be multipart and carry the named file, or 400 is thrown.
const std::string &uploadedFile(Ctx &c, const char *field) {
    if (!c.req.is_multipart_form_data() || !c.req.has_file(field))
        throw ApiError(400, std::string("\"") + field + "\" dosyası gerekli (multipart/form-data).");
    return c.req.files.find(field)->second.content;
}

} // namespace

void registerProfileRoutes(Router &r) {
    r.get("/v1/profile/me", [](Ctx &c) {
        Tx tx(c.app.db);
        c.ok(ownProfile(tx.db(), c.userId));
    });

    // All input is checked before the transaction opens. Only keys present in the body are
    // written, each with its own UPDATE, so absent fields keep their stored values.
    r.patch("/v1/profile/me", [](Ctx &c) {
        const json &b = c.body();
        std::optional<std::string> displayName;
        // displayName, when sent, must be 2..50 characters. Unlike the nullable fields, it cannot
        // be cleared.
        if (b.contains("displayName"))
            displayName =
                checkedText(reqString(b, "displayName"), 2, 50, "Görünen ad en az 2 karakter olmalı.",
                            "Görünen ad en fazla 50 karakter olabilir.");
        const auto bio = nullableText(b, "bio", 500, "Hakkında yazısı en fazla 500 karakter olabilir.");
        const auto address = nullableText(b, "address", 300, "Adres en fazla 300 karakter olabilir.");
        const auto country = nullableText(b, "country", 80, "Ülke adı çok uzun.");
        const auto city = nullableText(b, "city", 80, "Şehir adı çok uzun.");
        const auto district = nullableText(b, "district", 80, "İlçe adı çok uzun.");
        const auto latitude = coordinate(b, "latitude", 90);
        const auto longitude = coordinate(b, "longitude", 180);
        // Sending one coordinate without the other is refused, so the pair is always written
        // together in one statement.
        if (latitude.has_value() != longitude.has_value())
            throw ApiError(400, "\"latitude\" ve \"longitude\" birlikte gönderilmeli.");
        const auto showMap = optBool(b, "showMapLocation");
        const auto showOnline = optBool(b, "showOnline");
        std::optional<std::string> interests;
        // Interests are cleaned by dropping blanks and exact repeats, and only then capped. For
        // example, 12 entries with 3 repeats leave 9 and pass. The list is stored as JSON text.
        if (b.contains("interests")) {
            const json &list = b.at("interests");
            if (!list.is_array()) throw ApiError(400, "\"interests\" alanı metin listesi olmalı.");
            json clean = json::array();
            for (const auto &v : list) {
                if (!v.is_string()) throw ApiError(400, "\"interests\" alanı metin listesi olmalı.");
                const std::string t = checkedText(v.get<std::string>(), 0, 40, "",
                                                  "Bir ilgi alanı en fazla 40 karakter olabilir.");
                if (!t.empty() && std::find(clean.begin(), clean.end(), t) == clean.end()) clean.push_back(t);
            }
            if (clean.size() > kMaxInterests) throw ApiError(400, "En fazla 10 ilgi alanı ekleyebilirsin.");
            interests = clean.dump();
        }

        Tx tx(c.app.db);
        auto &db = tx.db();
        if (displayName) db.q("UPDATE users SET display_name = ? WHERE id = ?", *displayName, c.userId).run();
        if (bio) db.q("UPDATE users SET bio = ? WHERE id = ?", *bio, c.userId).run();
        if (address) db.q("UPDATE users SET address = ? WHERE id = ?", *address, c.userId).run();
        if (country) db.q("UPDATE users SET country = ? WHERE id = ?", *country, c.userId).run();
        if (city) db.q("UPDATE users SET city = ? WHERE id = ?", *city, c.userId).run();
        if (district) db.q("UPDATE users SET district = ? WHERE id = ?", *district, c.userId).run();
        if (latitude)
            db.q("UPDATE users SET latitude = ?, longitude = ? WHERE id = ?", *latitude, *longitude, c.userId)
                .run();
        if (showMap) db.q("UPDATE users SET show_map_location = ? WHERE id = ?", *showMap, c.userId).run();
        if (showOnline) db.q("UPDATE users SET show_online = ? WHERE id = ?", *showOnline, c.userId).run();
        if (interests) db.q("UPDATE users SET interests = ? WHERE id = ?", *interests, c.userId).run();
        // Re-read inside the transaction, so the response shows the values just written.
        json profile = ownProfile(db, c.userId);
        tx.commit();
        c.ok(profile);
    });

    // File urls are gathered inside the transaction, but the files are removed only after commit,
    // so a failed delete leaves in place the images its rows still point to.
    r.del("/v1/profile/me", [](Ctx &c) {
        std::vector<std::string> files;
        {
            Tx tx(c.app.db);
            auto &db = tx.db();
            files = photosOf(db, c.userId);
            if (auto s = db.q("SELECT avatar_url FROM users WHERE id = ?", c.userId);
                s.step() && !s.isNull(0))
                files.push_back(s.text(0));
            // One-to-one chats end with the account; the rest goes by cascade.
            db.q("DELETE FROM conversations WHERE direct_key IS NOT NULL AND id IN "
                 "(SELECT conversation_id FROM conversation_members WHERE user_id = ?)",
                 c.userId)
                .run();
            // The user row is deleted after the direct chats, within the same transaction.
            db.q("DELETE FROM users WHERE id = ?", c.userId).run();
            tx.commit();
        }
        // One removal for each collected url: every gallery photo, plus the avatar if it was set.
        for (const auto &f : files)
            removeStoredImage(c.app, f);
        c.ok(json{{"deleted", true}});
    });

    r.post("/v1/profile/photos", [](Ctx &c) {
        // The image is stored before the transaction opens. On any exception, including the cap
        // check, the catch removes the file again and rethrows, so no stored image is left without
        // a row.
        const std::string url = storeImage(c.app, uploadedFile(c, "photo"));
        try {
            Tx tx(c.app.db);
            // The count is of photos already stored: with 6 present, a seventh upload is refused
            // and its file removed.
            if (photosOf(tx.db(), c.userId).size() >= kMaxPhotos)
                throw ApiError(400, "En fazla 6 fotoğraf ekleyebilirsin.");
            tx->q("INSERT INTO photos(id, user_id, url, created_at) VALUES (?,?,?,?)", newId("pho_"),
                  c.userId, url, c.app.clock.now())
                .run();
            json photos = photosOf(tx.db(), c.userId);
            tx.commit();
            c.ok(json{{"url", url}, {"photos", photos}}, 201);
        } catch (...) {
            removeStoredImage(c.app, url);
            throw;
        }
    });

    // The url must match one of the caller's own photos. When no row changes the answer is 404, so
    // another member's photo cannot be removed this way.
    r.del("/v1/profile/photos", [](Ctx &c) {
        const std::string url = reqString(c.body(), "url");
        json photos;
        {
            Tx tx(c.app.db);
            tx->q("DELETE FROM photos WHERE user_id = ? AND url = ?", c.userId, url).run();
            if (tx->changes() == 0) throw ApiError(404, "Fotoğraf bulunamadı.");
            photos = photosOf(tx.db(), c.userId);
            tx.commit();
        }
        // The file goes only after the row deletion has committed.
        removeStoredImage(c.app, url);
        c.ok(json{{"photos", photos}});
    });

    // The new image is stored first. Reading the old url and writing the new one share one
    // transaction, and the old file is removed after commit.
    r.post("/v1/profile/avatar", [](Ctx &c) {
        const std::string url = storeImage(c.app, uploadedFile(c, "avatar"));
        std::optional<std::string> old;
        {
            Tx tx(c.app.db);
            if (auto s = tx->q("SELECT avatar_url FROM users WHERE id = ?", c.userId); s.step())
                old = s.optText(0);
            tx->q("UPDATE users SET avatar_url = ? WHERE id = ?", url, c.userId).run();
            tx.commit();
        }
        // With no previous avatar, old stays empty and no file is removed.
        if (old) removeStoredImage(c.app, *old);
        c.ok(json{{"avatarUrl", url}}, 201);
    });
}

void registerPresenceRoutes(Router &r) {
    // Stores now as last_seen_at. The active list compares this value against activeSince.
    r.post("/v1/presence/heartbeat", [](Ctx &c) {
        const Millis now = c.app.clock.now();
        Tx tx(c.app.db);
        tx->q("UPDATE users SET last_seen_at = ? WHERE id = ?", now, c.userId).run();
        tx.commit();
        c.ok(json{{"ok", true}, {"lastSeenAt", isoTime(now)}});
    });

    r.get("/v1/presence/active", [](Ctx &c) {
        Tx tx(c.app.db);
        // The two plain ? placeholders bind the caller and the activeSince cut-off in that order,
        // and ?1 reuses the caller id in the block check. Hidden, unverified, idle or
        // blocked-either-way members are left out; at most 50 are returned, most recently seen
        // first.
        auto s = tx->q(
            "SELECT id, display_name, avatar_url, last_seen_at FROM users u WHERE id <> ? AND show_online = "
            "1 "
            "AND email_verified = 1 AND last_seen_at >= ? AND NOT EXISTS (SELECT 1 FROM blocks b WHERE "
            "(b.blocker_id = ?1 AND b.blocked_id = u.id) OR (b.blocker_id = u.id AND b.blocked_id = ?1)) "
            "ORDER BY last_seen_at DESC LIMIT 50",
            c.userId, activeSince(c.app));
        json items = json::array();
        while (s.step())
            items.push_back(json{{"id", s.text(0)},
                                 {"displayName", s.text(1)},
                                 {"avatarUrl", textOrNull(s, 2)},
                                 {"lastSeenAt", isoTime(s.i64(3))}});
        c.ok(json{{"items", items}});
    });
}

} // namespace tolami
