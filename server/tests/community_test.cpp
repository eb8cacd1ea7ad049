/*
 * Tests communities end to end: creating one, listing it, joining it, posting text with an
 * optional uploaded image, and reading posts newest first. The second test checks that malformed
 * bodies, bad limits, unknown ids, non-image uploads and requests without a token are refused.
 * Each test starts its own TestServer and signs members in with makeMember.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

TEST(Community, CreateJoinPostAndReadNewestFirst)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Resp r = a.api->post("/v1/communities", {{"name", "Genel Sohbet"},
                                             {"description", "Herkese açık tanışma ve muhabbet topluluğu."},
                                             {"visibility", "PUBLIC"}});
    ASSERT_EQ(r.status, 201) << r.raw;
    const std::string id = r.data()["id"];
    // The creator is joined automatically; another member sees the community listed with joined
    // false.
    EXPECT_EQ(r.data()["joined"], true);

    r = b.api->get("/v1/communities");
    ASSERT_EQ(r.data().size(), 1u);
    EXPECT_EQ(r.data()[0]["name"], "Genel Sohbet");
    EXPECT_EQ(r.data()[0]["joined"], false);

    const std::string posts = "/v1/communities/" + id + "/posts";
    // Posting requires membership, so the second member gets 403 before joining.
    EXPECT_EQ(b.api->post(posts, {{"body", "Merhaba"}}).status, 403);
    ASSERT_EQ(b.api->post("/v1/communities/" + id + "/join").status, 200);
    // Joining twice is accepted without counting the member twice, so memberCount stays 2.
    EXPECT_EQ(b.api->post("/v1/communities/" + id + "/join").data()["memberCount"], 2);

    // PNG bytes sent under a .jpg name are accepted, and the returned url can be fetched without a
    // token.
    r = b.api->upload("/v1/uploads", "file", pngBytes(), "post.jpg");
    ASSERT_EQ(r.status, 201) << r.raw;
    const std::string url = r.data()["url"];
    EXPECT_EQ(Api(server).get(url).status, 200);

    ASSERT_EQ(a.api->post(posts, {{"body", "İlk paylaşım"}}).status, 201);
    // Moving the clock one second between the posts gives them distinct creation times, so
    // newest-first order is certain.
    server.app().clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(b.api->post(posts, {{"body", "Fotoğraflı"}, {"imageUrl", url}}).status, 201);

    r = a.api->get(posts + "?limit=20");
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.data().size(), 2u);
    EXPECT_EQ(r.data()[0]["body"], "Fotoğraflı");
    EXPECT_EQ(r.data()[0]["author"]["displayName"], "Bora");
    EXPECT_EQ(r.data()[0]["imageUrl"], url);
    EXPECT_TRUE(r.data()[0]["createdAt"].is_string());
    // A post without an image reports imageUrl as null.
    EXPECT_EQ(r.data()[1]["imageUrl"], nullptr);
    EXPECT_EQ(a.api->get(posts + "?limit=1").data().size(), 1u);
}

TEST(Community, BadInputIsRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    const std::string id = a.api->post("/v1/communities", {{"name", "Kitap"}}).data()["id"];
    const std::string posts = "/v1/communities/" + id + "/posts";
    struct Case {
        std::string path;
        json body;
        int status;
    };
    // Bodies rejected in turn: a one-letter name, an unknown visibility, a non-string name, a
    // blank body, an image on another host, a path that climbs out of /uploads, and an unknown
    // community. The test also requires each rejection to carry a non-empty message.
    const Case cases[] = {
        {"/v1/communities", {{"name", "K"}}, 400},
        {"/v1/communities", {{"name", "Kitap"}, {"visibility", "SECRET"}}, 400},
        {"/v1/communities", {{"name", 3}}, 400},
        {posts, {{"body", "   "}}, 400},
        {posts, {{"body", "x"}, {"imageUrl", "http://baska.example/x.png"}}, 400},
        {posts, {{"body", "x"}, {"imageUrl", "/uploads/../../etc/passwd"}}, 400},
        {"/v1/communities/com_yok/posts", {{"body", "x"}}, 404},
        {"/v1/communities/com_yok/join", json::object(), 404},
    };
    for (const auto &c : cases) {
        const Resp r = a.api->post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << ' ' << c.body.dump();
        EXPECT_FALSE(r.message().empty());
    }
    // limit must be a whole number from 1 to 50.
    for (const char *q : {"?limit=0", "?limit=51", "?limit=x"})
        EXPECT_EQ(a.api->get(posts + q).status, 400) << q;
    EXPECT_EQ(a.api->get("/v1/communities/com_yok/posts").status, 404);
    // Non-image content, and a file sent under the field name photo instead of file, both answer
    // 400.
    EXPECT_EQ(a.api->upload("/v1/uploads", "file", "<html>not an image</html>").status, 400);
    EXPECT_EQ(a.api->upload("/v1/uploads", "photo", pngBytes()).status, 400);
    Api anonymous(server);
    EXPECT_EQ(anonymous.get("/v1/communities").status, 401);
    EXPECT_EQ(anonymous.upload("/v1/uploads", "file", pngBytes()).status, 401);
}

} // namespace
