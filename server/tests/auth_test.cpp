/*
 * Drives the authentication endpoints end to end, with each test building its own TestServer so no
 * accounts or sessions carry over between tests. Requests go through Api, which returns a Resp
 * carrying the status, message and data. Mailed verification and reset codes are read back with
 * lastCode. Time-dependent rules are exercised by advancing the app's clock instead of sleeping.
 * The Google tests point the app at a local HTTP server that answers token-info requests, so no
 * outside network is needed.
 */
#include "test_support.h"

using namespace tolami;
using namespace tolami::test;

namespace {

// One row of the registration validation table: a label streamed into failure output, the body to
// send, and the exact message expected alongside status 400.
struct BadRegistration {
    const char *name;
    json body;
    const char *message;
};

TEST(Auth, RegistrationRefusesInvalidInputWithItsMessage) {
    TestServer server;
    Api api(server);
    // Starts from a body that would register and changes one field. A discarded json value means
    // "drop the key", so a missing-field case fits in the same table as the wrong-value cases. For
    // example, with("consentVersion", removed) sends a body with no consentVersion key at all.
    const auto with = [](const char *key, json value) {
        json b = registerBody("ayse@example.com");
        if (value.is_discarded())
            b.erase(key);
        else
            b[key] = std::move(value);
        return b;
    };
    // A discarded json value serves as the marker because it differs from every value a field
    // could be given, null included.
    const json removed = json::value_t::discarded;
    // Each case breaks exactly one rule, so the expected message shows which check fired.
    const BadRegistration cases[] = {
        {"no @", with("email", "ayse.example.com"), "Geçerli bir e-posta adresi yaz."},
        {"password of 11", with("password", "12345678901"), "Şifre en az 12 karakter olmalı."},
        {"name of blanks", with("displayName", "  a  "), "Görünen ad en az 2 karakter olmalı."},
        {"age not confirmed", with("ageConfirmed", false),
         "Devam etmek için 18 yaşından büyük olduğunu onayla."},
        {"no consent", with("consentVersion", removed), "\"consentVersion\" alanı gerekli."},
        {"password a number", with("password", 123456789012345), "\"password\" alanı metin olmalı."},
        {"unknown invite", with("inviteCode", "TOL-NOPE"), "Davet kodu geçersiz."},
    };
    // The last request in the test registers the same address and must still get 201, so none of
    // these rejected attempts may leave an account behind.
    for (const auto &c : cases) {
        const Resp r = api.post("/v1/auth/register", c.body);
        EXPECT_EQ(r.status, 400) << c.name;
        EXPECT_EQ(r.message(), c.message) << c.name;
    }
    // Twelve blanks are twelve characters: accepted as typed.
    EXPECT_EQ(api.post("/v1/auth/register", with("password", std::string(12, ' '))).status, 201);
}

// The address is registered with surrounding blanks and mixed case, but every later request uses
// the trimmed lowercase form, so the server must normalise addresses before storing and looking
// them up.
TEST(Auth, UnverifiedAccountSignsInOnlyAfterTheMailedCode) {
    TestServer server;
    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/register", registerBody("  Ayse@Example.com ")).status, 201);
    const json login{{"email", "ayse@example.com"}, {"password", kPassword}};

    // The right password on an unverified account gets 403 rather than the 401 a wrong password
    // gets, so a client can tell "verify first" apart from bad credentials.
    Resp r = api.post("/v1/auth/login", login);
    EXPECT_EQ(r.status, 403);
    EXPECT_FALSE(r.message().empty());
    r = api.post("/v1/auth/login", {{"email", "ayse@example.com"}, {"password", "yanlis-sifre-123"}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.message(), "E-posta veya şifre hatalı.");
    // Registering again while unverified leads to verification, once verified it conflicts.
    EXPECT_EQ(api.post("/v1/auth/register", registerBody("ayse@example.com")).status, 403);

    // lastCode returns the newest code mailed to the address, and the test requires exactly six
    // characters.
    const std::string code = lastCode(server, "ayse@example.com");
    ASSERT_EQ(code.size(), 6u);
    // Chooses a guess that cannot be the real code: 000001 if the mailed code happens to be
    // 000000, otherwise 000000.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    r = api.post("/v1/auth/verify-email", {{"email", "ayse@example.com"}, {"code", wrong}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "Kod hatalı.");

    // A correct code both verifies the account and signs it in, returning both tokens and the
    // user.
    r = api.post("/v1/auth/verify-email", {{"email", "ayse@example.com"}, {"code", code}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_FALSE(r.data()["accessToken"].get<std::string>().empty());
    EXPECT_FALSE(r.data()["refreshToken"].get<std::string>().empty());
    EXPECT_EQ(r.data()["user"]["email"], "ayse@example.com");

    // An Api built with a token sends it on each request. The profile id must equal the user id
    // from verification, which ties the token to this account.
    Api me(server, r.data()["accessToken"]);
    const Resp profile = me.get("/v1/profile/me");
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(profile.data()["id"], r.data()["user"]["id"]);

    // After verification, the login that got 403 succeeds. Registering or verifying the address
    // again now answers 409 instead of 403.
    r = api.post("/v1/auth/login", login);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(api.post("/v1/auth/register", registerBody("ayse@example.com")).status, 409);
    EXPECT_EQ(api.post("/v1/auth/verify-email", {{"email", "ayse@example.com"}, {"code", code}}).status, 409);
}

TEST(Auth, CodesExpireAfterTenMinutesAndAllowFiveWrongTries) {
    TestServer server;
    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/register", registerBody("can@example.com")).status, 201);
    std::string code = lastCode(server, "can@example.com");
    // Advancing by exactly ten minutes is enough for expiry, so the code stops working at the
    // ten-minute mark itself.
    server.app().clock.advance(std::chrono::minutes(10));
    Resp r = api.post("/v1/auth/verify-email", {{"email", "can@example.com"}, {"code", code}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "Kodun süresi doldu. Yeni kod iste.");

    // Resending after expiry is accepted here and mails a new code that replaces the expired one.
    ASSERT_EQ(api.post("/v1/auth/resend-code", {{"email", "can@example.com"}}).status, 200);
    code = lastCode(server, "can@example.com");
    // Picks a guess that differs from the real code, falling back to 654321 when the code is
    // 123456.
    const std::string wrong = code == "123456" ? "654321" : "123456";
    // Five wrong guesses each get 400. The sixth request is refused with 429 even though it
    // carries the correct code, so the limit is checked before the code is compared.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(api.post("/v1/auth/verify-email", {{"email", "can@example.com"}, {"code", wrong}}).status,
                  400);
    r = api.post("/v1/auth/verify-email", {{"email", "can@example.com"}, {"code", code}});
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.message(), "Çok fazla hatalı deneme. Yeni kod iste.");
    // A code that is not six digits still gets the format message after the attempt limit is
    // reached, so the format check comes before the lockout check.
    EXPECT_EQ(api.post("/v1/auth/verify-email", {{"email", "can@example.com"}, {"code", "12a456"}}).message(),
              "6 haneli kodu gir.");
}

TEST(Auth, ResendIsAllowedOncePerMinuteAndReplacesTheCode) {
    TestServer server;
    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/register", registerBody("ece@example.com")).status, 201);
    const std::string first = lastCode(server, "ece@example.com");
    // A resend straight after registration is refused with 429. After 61 seconds it succeeds, so
    // the wait is one minute from the code mailed at registration.
    Resp r = api.post("/v1/auth/resend-code", {{"email", "ece@example.com"}});
    EXPECT_EQ(r.status, 429);
    EXPECT_FALSE(r.message().empty());
    server.app().clock.advance(std::chrono::seconds(61));
    ASSERT_EQ(api.post("/v1/auth/resend-code", {{"email", "ece@example.com"}}).status, 200);
    const std::string second = lastCode(server, "ece@example.com");
    // Two mailed codes can coincide by chance. The old code is checked for rejection only when it
    // differs, since otherwise it is also the valid code.
    if (first != second) {
        EXPECT_EQ(api.post("/v1/auth/verify-email", {{"email", "ece@example.com"}, {"code", first}}).status,
                  400);
    }
    EXPECT_EQ(api.post("/v1/auth/verify-email", {{"email", "ece@example.com"}, {"code", second}}).status,
              200);
    // Unknown addresses get the same answer and no mail.
    EXPECT_EQ(api.post("/v1/auth/resend-code", {{"email", "kimse@example.com"}}).status, 200);
    // An empty result from lastCode means nothing was mailed to the unknown address.
    EXPECT_TRUE(lastCode(server, "kimse@example.com").empty());
}

TEST(Auth, PasswordResetSignsOutEverywhere) {
    TestServer server;
    // makeMember returns a verified, signed-in member with its own Api, password and refresh
    // token. The extra login gives the same account a second session, so the test can show that a
    // reset ends both.
    Member m = makeMember(server, "ilker@example.com");
    Api other(server);
    const Resp second = other.post("/v1/auth/login", {{"email", m.email}, {"password", m.password}});
    ASSERT_EQ(second.status, 200);

    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/forgot-password", {{"email", m.email}}).status, 200);
    const std::string code = lastCode(server, m.email);
    // A too-short new password is rejected with the length message. The same code still works in
    // the next request, so a failed attempt does not use it up.
    Resp r =
        api.post("/v1/auth/reset-password", {{"email", m.email}, {"code", code}, {"newPassword", "kisa"}});
    EXPECT_EQ(r.message(), "Şifre en az 12 karakter olmalı.");
    r = api.post("/v1/auth/reset-password",
                 {{"email", m.email}, {"code", code}, {"newPassword", "yepyeni-sifre-42"}});
    ASSERT_EQ(r.status, 200) << r.raw;

    // After the reset, the old access token, both sessions' refresh tokens and the old password
    // all get 401; only the new password signs in.
    EXPECT_EQ(m.api->get("/v1/profile/me").status, 401);
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refreshToken", m.refreshToken}}).status, 401);
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refreshToken", second.data()["refreshToken"]}}).status, 401);
    EXPECT_EQ(api.post("/v1/auth/login", {{"email", m.email}, {"password", m.password}}).status, 401);
    EXPECT_EQ(api.post("/v1/auth/login", {{"email", m.email}, {"password", "yepyeni-sifre-42"}}).status, 200);
    // The code is single-use.
    EXPECT_EQ(api.post("/v1/auth/reset-password",
                       {{"email", m.email}, {"code", code}, {"newPassword", "baska-bir-sifre-1"}})
                  .status,
              400);
}

TEST(Auth, RefreshRotatesAndAReusedTokenEndsTheSession) {
    // Shortens the access-token lifetime to 60 seconds, so 61 seconds of clock time expire the
    // member's access token while its refresh token still works.
    TestServer server([](Config &c) { c.accessTokenTtl = std::chrono::seconds(60); });
    Member m = makeMember(server, "oya@example.com");
    server.app().clock.advance(std::chrono::seconds(61));
    EXPECT_EQ(m.api->get("/v1/profile/me").status, 401);

    Api api(server);
    // Refreshing returns a fresh access token and a different refresh token for the same user.
    Resp r = api.post("/v1/auth/refresh", {{"refreshToken", m.refreshToken}});
    ASSERT_EQ(r.status, 200);
    const std::string access = r.data()["accessToken"], refresh = r.data()["refreshToken"];
    EXPECT_NE(refresh, m.refreshToken);
    EXPECT_EQ(r.data()["user"]["id"], m.id);
    EXPECT_EQ(Api(server, access).get("/v1/profile/me").status, 200);

    // The old token comes back: the session, with its newest tokens, ends.
    r = api.post("/v1/auth/refresh", {{"refreshToken", m.refreshToken}});
    // Presenting an already rotated refresh token counts as reuse. It fails with 401 and also
    // revokes the newest access and refresh tokens issued from it, as the next two checks show.
    EXPECT_EQ(r.status, 401);
    EXPECT_FALSE(r.message().empty());
    EXPECT_EQ(Api(server, access).get("/v1/profile/me").status, 401);
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refreshToken", refresh}}).status, 401);
    // An unknown token string gets the same 401.
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refreshToken", "bilinmeyen"}}).status, 401);
}

TEST(Auth, LogoutEndsOnlyThatSession) {
    TestServer server;
    Member m = makeMember(server, "umut@example.com");
    Api other(server);
    const Resp second = other.post("/v1/auth/login", {{"email", m.email}, {"password", m.password}});
    // This Api was created without a token, so the access token from its login is set by hand.
    other.token = second.data()["accessToken"];

    // Logging out with the first session's refresh token ends that session only; the second
    // session's access token keeps working.
    ASSERT_EQ(m.api->post("/v1/auth/logout", {{"refreshToken", m.refreshToken}}).status, 200);
    EXPECT_EQ(m.api->get("/v1/profile/me").status, 401);
    EXPECT_EQ(m.api->post("/v1/auth/refresh", {{"refreshToken", m.refreshToken}}).status, 401);
    EXPECT_EQ(other.get("/v1/profile/me").status, 200);
    // A logout body without refreshToken answers 400 even though this Api's access token was just
    // invalidated.
    EXPECT_EQ(m.api->post("/v1/auth/logout", json::object()).status, 400);
}

TEST(Auth, InviteCodeMarksTheNewMemberReferred) {
    TestServer server;
    Member inviter = makeMember(server, "davet@example.com");
    const std::string invite = inviter.api->get("/v1/profile/me").data()["inviteCode"];
    json body = registerBody("yeni@example.com");
    // The invite code is padded with blanks, so the server must trim it before looking it up.
    body["inviteCode"] = " " + invite + " ";
    Api api(server);
    ASSERT_EQ(api.post("/v1/auth/register", body).status, 201);
    const Resp v = api.post("/v1/auth/verify-email",
                            {{"email", "yeni@example.com"}, {"code", lastCode(server, "yeni@example.com")}});
    // Only the new member is marked as referred; the inviter's own flag stays false.
    EXPECT_EQ(Api(server, v.data()["accessToken"]).get("/v1/profile/me").data()["referred"], true);
    EXPECT_EQ(inviter.api->get("/v1/profile/me").data()["referred"], false);
}

TEST(Auth, GoogleIsRefusedWithoutAClientId) {
    TestServer server;
    Api api(server);
    // The default TestServer has no Google client id, so the request is refused with 503 and a
    // message naming Google rather than the 401 that the token "x" would otherwise draw.
    const Resp r = api.post(
        "/v1/auth/google",
        {{"idToken", "x"}, {"displayName", nullptr}, {"consentVersion", "kvkk-v1"}, {"ageConfirmed", true}});
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.message().find("Google"), std::string::npos);
}

TEST(Auth, GoogleSignInChecksTheTokenAndCreatesTheAccountOnce) {
    // A stand-in for the token-info endpoint.
    httplib::Server fake;
    // The app must call the configured URL with the token in the id_token query parameter. "bad"
    // gets an error reply, "other-aud" gets claims for a different audience, and any other token
    // gets claims for client-1.
    fake.Get("/tokeninfo", [](const httplib::Request &req, httplib::Response &res) {
        const std::string token = req.get_param_value("id_token");
        if (token == "bad") {
            res.status = 400;
            res.set_content(R"({"error":"invalid_token"})", "application/json");
            return;
        }
        // exp is one hour ahead of the real wall clock from std::time, not the app's test clock.
        // Like email_verified, it is sent as a string.
        json info{{"iss", "https://accounts.google.com"},
                  {"aud", token == "other-aud" ? "someone-else" : "client-1"},
                  {"sub", "g-123"},
                  {"email", "gul@example.com"},
                  {"email_verified", "true"},
                  {"exp", std::to_string(std::time(nullptr) + 3600)},
                  {"name", "Gül"}};
        res.set_content(info.dump(), "application/json");
    });
    // Binds a free loopback port first and only then starts listening on a thread, so the port
    // number is known before the TestServer is configured with it.
    const int fakePort = fake.bind_to_any_port("127.0.0.1");
    std::thread t([&] { fake.listen_after_bind(); });

    {
        // The TestServer lives in an inner block so it is destroyed before the local server is
        // stopped and its thread joined.
        TestServer server([&](Config &c) {
            c.googleClientId = "client-1";
            c.googleTokenInfoUrl = "http://127.0.0.1:" + std::to_string(fakePort) + "/tokeninfo";
        });
        Api api(server);
        const auto body = [](const char *token) {
            return json{{"idToken", token},
                        {"displayName", nullptr},
                        {"consentVersion", "kvkk-v1"},
                        {"ageConfirmed", true}};
        };
        // A token the endpoint rejects and a token issued for another audience both fail with 401.
        EXPECT_EQ(api.post("/v1/auth/google", body("bad")).status, 401);
        EXPECT_EQ(api.post("/v1/auth/google", body("other-aud")).status, 401);
        // displayName is null in the body, so the account takes its name from the token's name
        // claim and is created with a verified email.
        const Resp first = api.post("/v1/auth/google", body("good"));
        ASSERT_EQ(first.status, 200) << first.raw;
        EXPECT_EQ(first.data()["user"]["displayName"], "Gül");
        EXPECT_EQ(first.data()["user"]["emailVerified"], true);
        // A second sign-in with the same token returns the same user id, so the account is created
        // only once.
        const Resp again = api.post("/v1/auth/google", body("good"));
        EXPECT_EQ(again.data()["user"]["id"], first.data()["user"]["id"]);
    }
    // stop ends listen_after_bind on the other thread, and join waits for it. Destroying a
    // still-joinable std::thread would call std::terminate.
    fake.stop();
    t.join();
}

} // namespace
