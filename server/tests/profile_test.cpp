/*
 * Tests the member profile and related endpoints: reading and partially updating profile fields
 * with trimming and validation, the photo gallery and avatar uploads and how their files are
 * served, account deletion, the active-members presence list, and the rule that every member route
 * needs a valid token. Each test starts its own TestServer, some with a Config override such as
 * the upload size limit. Uploaded images get URLs that an unauthenticated Api can fetch until they
 * are removed or replaced.
 */
#include "test_support.h"

#include <filesystem>

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Profile, ReadsAndUpdatesEveryFieldTheClientUses) {
    TestServer server;
    // Passing an empty fourth argument leaves this member with a null bio, as checked below.
    Member m = makeMember(server, "profil@example.com", "Zeynep", "");
    Resp r = m.api->get("/v1/profile/me");
    ASSERT_EQ(r.status, 200);
    for (const char *key : {"id", "displayName", "bio", "address", "avatarUrl", "interests", "photos",
                            "country", "city", "district", "inviteCode", "showMapLocation"})
        EXPECT_TRUE(r.data().contains(key)) << key;
    EXPECT_EQ(r.data()["showMapLocation"], true);
    EXPECT_EQ(r.data()["bio"], nullptr);

    // Text fields are trimmed. Interests are trimmed, blanks are dropped and duplicates are
    // removed in order of first appearance, so the list becomes Saz, Fotoğraf. A null address
    // clears that field.
    r = m.api->patch("/v1/profile/me", {{"displayName", "  Zeynep K. "},
                                        {"bio", " Müzik ve fotoğraf tutkunu, hafta sonları doğada. "},
                                        {"city", "İzmir"},
                                        {"district", "Karşıyaka"},
                                        {"country", "Türkiye"},
                                        {"address", nullptr},
                                        {"interests", {"Saz", " Fotoğraf ", "Saz", ""}},
                                        {"latitude", 38.46},
                                        {"longitude", 27.11},
                                        {"showMapLocation", false}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.data()["displayName"], "Zeynep K.");
    EXPECT_EQ(r.data()["bio"], "Müzik ve fotoğraf tutkunu, hafta sonları doğada.");
    EXPECT_EQ(r.data()["interests"], json({"Saz", "Fotoğraf"}));
    EXPECT_EQ(r.data()["city"], "İzmir");
    EXPECT_EQ(r.data()["showMapLocation"], false);
    EXPECT_DOUBLE_EQ(r.data()["latitude"].get<double>(), 38.46);

    // A later partial update leaves the rest; null and blank clear.
    r = m.api->patch("/v1/profile/me", {{"bio", "   "}, {"city", nullptr}});
    EXPECT_EQ(r.data()["bio"], nullptr);
    EXPECT_EQ(r.data()["city"], nullptr);
    EXPECT_EQ(m.api->get("/v1/profile/me").data()["district"], "Karşıyaka");
}

TEST(Profile, RefusesInvalidUpdatesWithAMessage) {
    TestServer server;
    Member m = makeMember(server, "gecersiz@example.com");
    const json interests11 =
        json::array({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11"});
    // Each case breaks one rule: a name under 2 characters, a wrong type, a bio over 500 or an
    // address over 300 characters, 11 interests against a limit of 10, an out-of-range latitude, a
    // latitude sent without its longitude, or a string where a boolean is needed.
    const std::pair<json, const char *> cases[] = {
        {{{"displayName", "A"}}, "Görünen ad en az 2 karakter olmalı."},
        {{{"displayName", 42}}, "\"displayName\" alanı metin olmalı."},
        {{{"bio", std::string(501, 'x')}}, "Hakkında yazısı en fazla 500 karakter olabilir."},
        {{{"address", std::string(301, 'x')}}, "Adres en fazla 300 karakter olabilir."},
        {{{"interests", "Saz"}}, "\"interests\" alanı metin listesi olmalı."},
        {{{"interests", interests11}}, "En fazla 10 ilgi alanı ekleyebilirsin."},
        {{{"latitude", 91}, {"longitude", 0}}, "\"latitude\" geçerli bir koordinat değil."},
        {{{"latitude", 41.0}}, "\"latitude\" ve \"longitude\" birlikte gönderilmeli."},
        {{{"showMapLocation", "false"}}, "\"showMapLocation\" alanı true ya da false olmalı."},
    };
    for (const auto &[body, message] : cases) {
        const Resp r = m.api->patch("/v1/profile/me", body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_EQ(r.message(), message) << body.dump();
    }
    // The bio is still the default, so none of the refused updates stored anything.
    EXPECT_EQ(m.api->get("/v1/profile/me").data()["bio"], kBio);
}

TEST(Profile, GalleryHoldsSixCheckedImagesServedBack) {
    // A 4096-byte upload limit, so pngBytes(5000) below is too large.
    TestServer server([](Config &c) { c.maxUploadBytes = 4096; });
    Member m = makeMember(server, "galeri@example.com");
    std::vector<std::string> urls;
    for (int i = 0; i < 6; ++i) {
        const Resp r = m.api->upload("/v1/profile/photos", "photo", pngBytes());
        ASSERT_EQ(r.status, 201) << r.raw;
        urls.push_back(r.data()["url"]);
        EXPECT_EQ(r.data()["photos"].size(), static_cast<std::size_t>(i + 1));
    }
    // A seventh photo is refused, and the gallery still lists the six URLs in upload order.
    Resp r = m.api->upload("/v1/profile/photos", "photo", pngBytes());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "En fazla 6 fotoğraf ekleyebilirsin.");
    EXPECT_EQ(m.api->get("/v1/profile/me").data()["photos"], json(urls));

    // Photo URLs are served without a token, with the content type and the exact bytes that were
    // uploaded.
    Api anonymous(server);
    r = anonymous.get(urls[0]);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "image/png");
    EXPECT_EQ(r.raw, pngBytes());

    // Removal is by URL. It deletes the served file too, and removing the same URL again gives
    // 404.
    r = m.api->del("/v1/profile/photos", json{{"url", urls[0]}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.data()["photos"].size(), 5u);
    EXPECT_EQ(anonymous.get(urls[0]).status, 404);
    EXPECT_EQ(m.api->del("/v1/profile/photos", json{{"url", urls[0]}}).status, 404);

    // Content is checked by its bytes, whatever the file name says; size is limited.
    r = m.api->upload("/v1/profile/photos", "photo", "<html>not an image</html>");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "Yalnızca JPEG, PNG veya WebP görselleri yüklenebilir.");
    r = m.api->upload("/v1/profile/photos", "photo", pngBytes(5000));
    EXPECT_EQ(r.status, 400);
    // The file must come in the "photo" form field.
    EXPECT_EQ(m.api->upload("/v1/profile/photos", "wrongfield", pngBytes()).status, 400);
    // An encoded path that climbs out of the uploads directory is not served.
    EXPECT_EQ(anonymous.get("/uploads/..%2F..%2Fetc%2Fpasswd").status, 404);
}

TEST(Profile, AvatarUploadReplacesTheOldFile) {
    TestServer server;
    Member m = makeMember(server, "avatar@example.com");
    // PNG bytes under a .jpg file name are accepted, so the type is judged by the content.
    const Resp first = m.api->upload("/v1/profile/avatar", "avatar", pngBytes(), "avatar.jpg");
    ASSERT_EQ(first.status, 201) << first.raw;
    const std::string url1 = first.data()["avatarUrl"];
    const Resp second = m.api->upload("/v1/profile/avatar", "avatar", pngBytes(300), "avatar.jpg");
    const std::string url2 = second.data()["avatarUrl"];
    // Each avatar upload gets a new URL, and the old file stops being served.
    EXPECT_NE(url1, url2);
    EXPECT_EQ(m.api->get("/v1/profile/me").data()["avatarUrl"], url2);
    Api anonymous(server);
    EXPECT_EQ(anonymous.get(url1).status, 404);
    EXPECT_EQ(anonymous.get(url2).status, 200);
}

TEST(Profile, DeletingTheAccountRemovesItsDataAndSessions) {
    TestServer server;
    Member a = makeMember(server, "silinen@example.com");
    Member b = makeMember(server, "kalan@example.com");
    const std::string conv = matchPair(a, b);
    ASSERT_EQ(a.api->post("/v1/messages/conversations/" + conv + "/messages", {{"body", "Merhaba"}}).status,
              201);
    const std::string photo = a.api->upload("/v1/profile/photos", "photo", pngBytes()).data()["url"];

    // After deletion, the old token, the password, the photo URL, the match and the conversation
    // all stop working for the deleted member. The other member no longer sees the match or the
    // conversation.
    ASSERT_EQ(a.api->del("/v1/profile/me").status, 200);
    EXPECT_EQ(a.api->get("/v1/profile/me").status, 401);
    EXPECT_EQ(Api(server).post("/v1/auth/login", {{"email", a.email}, {"password", a.password}}).status, 401);
    EXPECT_EQ(Api(server).get(photo).status, 404);
    EXPECT_TRUE(b.api->get("/v1/matches").data().empty());
    EXPECT_TRUE(b.api->get("/v1/messages/conversations").data().empty());
    // The address can be used again.
    EXPECT_EQ(Api(server).post("/v1/auth/register", registerBody(a.email)).status, 201);
}

TEST(Presence, ActiveMembersAreRecentAndNotHidden) {
    TestServer server;
    Member me = makeMember(server, "ben@example.com");
    Member recent = makeMember(server, "aktif@example.com", "Aktif");
    Member hidden = makeMember(server, "gizli@example.com", "Gizli");
    Member old = makeMember(server, "eski@example.com", "Eski");

    // old's heartbeat is six minutes old by the time the list is read, which is already too old to
    // count.
    ASSERT_EQ(old.api->post("/v1/presence/heartbeat").status, 200);
    server.app().clock.advance(std::chrono::minutes(6));
    for (Member *m : {&me, &recent, &hidden})
        ASSERT_EQ(m->api->post("/v1/presence/heartbeat").status, 200);
    // hidden is recent but has turned showOnline off, so it is left out. The caller is left out of
    // its own list, which leaves only recent.
    ASSERT_EQ(hidden.api->patch("/v1/profile/me", {{"showOnline", false}}).status, 200);

    const Resp r = me.api->get("/v1/presence/active");
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.data()["items"].size(), 1u) << r.raw;
    EXPECT_EQ(r.data()["items"][0]["id"], recent.id);
    EXPECT_EQ(r.data()["items"][0]["displayName"], "Aktif");
    EXPECT_TRUE(r.data()["items"][0].contains("avatarUrl"));

    // After six more minutes, every heartbeat has aged out.
    server.app().clock.advance(std::chrono::minutes(6));
    EXPECT_TRUE(me.api->get("/v1/presence/active").data()["items"].empty());
}

TEST(Profile, EveryMemberEndpointNeedsAValidToken) {
    TestServer server;
    Api anonymous(server);
    Api forged(server, "forged-token");
    // Ids such as c, m and k need not exist, because the token is checked before the route touches
    // the ids, so each route gives 401, not 404.
    const std::pair<const char *, const char *> routes[] = {
        {"GET", "/v1/profile/me"},
        {"PATCH", "/v1/profile/me"},
        {"DELETE", "/v1/profile/me"},
        {"POST", "/v1/profile/photos"},
        {"DELETE", "/v1/profile/photos"},
        {"POST", "/v1/profile/avatar"},
        {"POST", "/v1/presence/heartbeat"},
        {"GET", "/v1/presence/active"},
        {"GET", "/v1/discover"},
        {"GET", "/v1/matches"},
        {"POST", "/v1/matches"},
        {"DELETE", "/v1/matches/swipes/last"},
        {"GET", "/v1/messages/conversations"},
        {"POST", "/v1/messages/conversations"},
        {"GET", "/v1/messages/conversations/c/messages"},
        {"POST", "/v1/messages/conversations/c/messages"},
        {"PATCH", "/v1/messages/conversations/c/messages/m"},
        {"DELETE", "/v1/messages/conversations/c/messages/m"},
        {"POST", "/v1/messages/conversations/c/read"},
        {"POST", "/v1/calls"},
        {"GET", "/v1/calls/incoming"},
        {"GET", "/v1/calls/k"},
        {"POST", "/v1/calls/k/accept"},
        {"POST", "/v1/calls/k/decline"},
        {"POST", "/v1/calls/k/end"},
        {"PATCH", "/v1/calls/k/signal"},
    };
    for (Api *api : {&anonymous, &forged}) {
        for (const auto &[method, path] : routes) {
            const std::string m = method;
            // Sends each route with its method; PATCH carries an empty JSON object and the others
            // send no body.
            const Resp r = m == "GET"     ? api->get(path)
                           : m == "POST"  ? api->post(path)
                           : m == "PATCH" ? api->patch(path, json::object())
                                          : api->del(path);
            EXPECT_EQ(r.status, 401) << method << ' ' << path;
            EXPECT_FALSE(r.message().empty()) << method << ' ' << path;
        }
    }
}

} // namespace
