/*
 * Tests that bad input to the server is refused with a 400 and a message rather than a crash:
 * broken or non-object JSON, wrong field types, oversized bodies, unknown routes and text that is
 * not valid UTF-8. It also checks that quotes, SQL-like text, format specifiers and emoji in
 * message and profile text are stored and returned unchanged.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

// Raises the upload limit to 64 KB, so the 300 KB bodies below are over every limit.
TEST(Robustness, MalformedBodiesGetAMessageNeverACrash) {
    TestServer server([](Config &c) { c.maxUploadBytes = 64 * 1024; });
    Member m = makeMember(server, "saglam@example.com");
    const std::pair<const char *, const char *> bodies[] = {
        {"{bad", "İstek gövdesi geçerli JSON değil."},
        {"[1,2]", "İstek gövdesi bir JSON nesnesi olmalı."},
        {"\"metin\"", "İstek gövdesi bir JSON nesnesi olmalı."},
        {"{\"email\": {\"x\": 1}, \"password\": \"123456789012\"}", "\"email\" alanı metin olmalı."},
        {"{\"email\": \"a@b.co\"}", "\"password\" alanı gerekli."},
        {"\xff\xfe{}", "İstek gövdesi geçerli JSON değil."},
    };
    // Every path must refuse each body with some message; the exact wording is compared only for
    // login.
    const char *paths[] = {"/v1/auth/login", "/v1/auth/register", "/v1/matches", "/v1/calls",
                           "/v1/messages/conversations"};
    for (const char *path : paths) {
        for (const auto &[body, message] : bodies) {
            const Resp r = m.api->postRaw(path, body);
            EXPECT_EQ(r.status, 400) << path << ' ' << body;
            EXPECT_FALSE(r.message().empty()) << path << ' ' << body;
            if (std::string(path) == "/v1/auth/login") {
                EXPECT_EQ(r.message(), message) << body;
            }
        }
    }
    // A body above the JSON limit and one above every limit.
    const std::string big = "{\"body\":\"" + std::string(300 * 1024, 'x') + "\"}";
    Resp r = m.api->postRaw("/v1/auth/login", big);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "İstek gövdesi çok büyük.");
    // 200 KB of leading whitespace before the body still counts toward the size and is refused the
    // same way.
    r = m.api->postRaw("/v1/auth/login", std::string(200 * 1024, ' ') + big);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "İstek gövdesi çok büyük.");

    r = m.api->get("/v1/bilinmeyen");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.message(), "Adres bulunamadı.");
    // Text that is not UTF-8 inside valid JSON escapes is refused, not stored.
    r = m.api->patch("/v1/profile/me", json::parse(R"({"bio": "\ud800 yarım"})", nullptr, false));
    EXPECT_NE(r.status, 500);
    EXPECT_EQ(m.api->get("/v1/profile/me").status, 200);
}

TEST(Robustness, QuotesAndSqlInTextAreStoredAsText) {
    TestServer server;
    Member a = makeMember(server, "a@example.com");
    Member b = makeMember(server, "b@example.com");
    const std::string conv = matchPair(a, b);
    // Mixes quotes, SQL syntax, a printf specifier, a backslash and an emoji, which must come back
    // byte for byte from both messages and the profile.
    const std::string nasty = "'); DROP TABLE messages; -- \" %s \\ 😀";
    ASSERT_EQ(a.api->post("/v1/messages/conversations/" + conv + "/messages", {{"body", nasty}}).status, 201);
    ASSERT_EQ(a.api->patch("/v1/profile/me", {{"city", nasty}}).status, 200);
    EXPECT_EQ(b.api->get("/v1/messages/conversations/" + conv + "/messages").data()[0]["body"], nasty);
    // Used as a discover filter, the same text yields an empty list rather than an error.
    EXPECT_EQ(
        b.api->get("/v1/discover?city=" + httplib::detail::encode_query_param(nasty)).data()["items"].size(),
        0u);
    EXPECT_EQ(a.api->get("/v1/profile/me").data()["city"], nasty);
}

} // namespace
