/*
 * Implements the test harness. TestServer starts an App on a loopback port in a background thread,
 * and Api wraps one HTTP client that carries the bearer token. The helpers register and verify
 * members, match pairs and build PNG bytes. Every request goes through toResp, so tests get a
 * plain Resp whether the server answered JSON, other bytes or nothing.
 */
#include "test_support.h"

#include <sodium.h>

#include <cstring>
#include <zlib.h>

namespace tolami::test {

namespace {
Resp toResp(const httplib::Result &r) {
    Resp out;
    // A failed request, such as no connection or a timeout, leaves the default Resp with status 0
    // and an empty body.
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    out.contentType = r->get_header_value("Content-Type");
    // Parsing without exceptions turns a non-JSON body, such as a served installer or image, into
    // a discarded value instead of throwing; raw still holds the bytes.
    out.body = json::parse(r->body, nullptr, false);
    return out;
}
} // namespace

TestServer::TestServer(const std::function<void(Config &)> &tweak) {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    m_dir = std::filesystem::temp_directory_path() / ("tolami-server-test-" + randomHex(8));
    Config cfg;
    // Port 0 lets the system pick a free port, which bind returns, so servers in parallel tests do
    // not collide.
    cfg.port = 0;
    cfg.databasePath = ":memory:";
    cfg.dataDir = m_dir.string();
    // Dev endpoints are on by default because makeMember reads verification codes from the dev
    // mailbox.
    cfg.devEndpoints = true;
    cfg.quiet = true;
    cfg.threads = 16;
    // The minimum hashing limits keep registration and login fast in tests.
    cfg.pwhashOps = crypto_pwhash_OPSLIMIT_MIN;
    cfg.pwhashMem = crypto_pwhash_MEMLIMIT_MIN;
    // The tweak runs after the defaults so it can override any of them.
    if (tweak) tweak(cfg);
    m_app = std::make_unique<App>(cfg);
    // Binding before the thread starts means the port is known before the constructor returns and
    // any Api connects.
    m_port = m_app->bind();
    if (m_port <= 0) throw std::runtime_error("bind failed");
    m_thread = std::thread([this] { m_app->listen(); });
}

TestServer::~TestServer() {
    // stop must come first, or the join would wait on a listen that does not end. The App is
    // destroyed only after its thread has finished.
    m_app->stop();
    if (m_thread.joinable()) m_thread.join();
    m_app.reset();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing in a destructor.
    std::filesystem::remove_all(m_dir, ec);
}

Api::Api(TestServer &server, std::string t)
    : token(std::move(t))
    , m_client(std::make_unique<httplib::Client>("127.0.0.1", server.port())) {
    m_client->set_connection_timeout(5);
    m_client->set_read_timeout(15);
    // Keep-alive reuses one connection per Api across requests.
    m_client->set_keep_alive(true);
    m_client->set_tcp_nodelay(true);
}

httplib::Headers Api::headers() const {
    httplib::Headers h{{"Accept", "application/json"}};
    // Without a token no Authorization header is sent, which is how the tests make anonymous
    // calls.
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
}

Resp Api::get(const std::string &path) {
    return toResp(m_client->Get(path, headers()));
}

Resp Api::post(const std::string &path, const json &body) {
    return toResp(m_client->Post(path, headers(), body.dump(), "application/json"));
}

Resp Api::postRaw(const std::string &path, const std::string &body, const std::string &contentType) {
    return toResp(m_client->Post(path, headers(), body, contentType.c_str()));
}

Resp Api::patch(const std::string &path, const json &body) {
    return toResp(m_client->Patch(path, headers(), body.dump(), "application/json"));
}

Resp Api::del(const std::string &path, const std::optional<json> &body) {
    if (body) return toResp(m_client->Delete(path, headers(), body->dump(), "application/json"));
    return toResp(m_client->Delete(path, headers()));
}

Resp Api::upload(const std::string &path, const std::string &field, const std::string &bytes,
                 const std::string &filename) {
    httplib::MultipartFormDataItems items{{field, bytes, filename, "application/octet-stream"}};
    return toResp(m_client->Post(path, headers(), items));
}

json registerBody(const std::string &email, const std::string &name, const std::string &password) {
    return json{{"email", email},
                {"password", password},
                {"displayName", name},
                {"consentVersion", "kvkk-v1"},
                {"ageConfirmed", true}};
}

std::string lastCode(TestServer &server, const std::string &email) {
    Api api(server);
    const Resp r = api.get("/v1/dev/mailbox?email=" + email);
    // Returns an empty string when the mailbox cannot be read or is empty, so verification then
    // fails visibly in makeMember.
    if (r.status != 200 || r.data().empty()) return {};
    return r.data()[0]["code"].get<std::string>();
}

Member makeMember(TestServer &server, const std::string &email, const std::string &name,
                  const std::string &bio) {
    Member m;
    m.email = email;
    m.password = kPassword;
    m.api = std::make_unique<Api>(server);
    const Resp reg = m.api->post("/v1/auth/register", registerBody(email, name));
    // EXPECT rather than ASSERT lets the helper return a partly filled Member, and the test goes
    // on to fail at later checks.
    EXPECT_EQ(reg.status, 201) << reg.raw;
    const Resp ver =
        m.api->post("/v1/auth/verify-email", {{"email", email}, {"code", lastCode(server, email)}});
    EXPECT_EQ(ver.status, 200) << ver.raw;
    m.id = ver.data()["user"]["id"];
    m.accessToken = ver.data()["accessToken"];
    m.refreshToken = ver.data()["refreshToken"];
    m.api->token = m.accessToken;
    if (!bio.empty()) {
        EXPECT_EQ(m.api->patch("/v1/profile/me", {{"bio", bio}}).status, 200);
    }
    return m;
}

std::string pngBytes(std::size_t size) {
    // Builds one PNG chunk: the data length in big-endian order, then type and data, then a CRC-32
    // over type and data.
    const auto chunk = [](const std::string &type, const std::string &data) {
        std::string out;
        const auto be32 = [&](std::uint32_t v) {
            // Writes the most significant byte first, so 13 becomes the bytes 00 00 00 0D.
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(static_cast<char>((v >> s) & 0xFF));
        };
        be32(static_cast<std::uint32_t>(data.size()));
        const std::string td = type + data;
        out += td;
        be32(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef *>(td.data()), static_cast<uInt>(td.size()))));
        return out;
    };
    std::string ihdr("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13);
    const unsigned char raw[] = {0, 0x7A, 0x1F, 0x3D};
    unsigned char comp[64];
    uLongf compLen = sizeof comp;
    compress(comp, &compLen, raw, sizeof raw);
    std::string png = "\x89PNG\r\n\x1A\n" + chunk("IHDR", ihdr);
    // Pads only when size exceeds 100. The text chunk then holds a keyword, a NUL and size minus
    // 100 filler bytes, so pngBytes(5000) carries 4900 x characters plus chunk overhead.
    if (size > 100) png += chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(size - 100, 'x'));
    png += chunk("IDAT", std::string(reinterpret_cast<char *>(comp), compLen)) + chunk("IEND", "");
    return png;
}

std::string matchPair(Member &a, Member &b) {
    // The first like returns 200 without a match. Only the second, in the other direction, is
    // checked for matched and carries the conversation id.
    EXPECT_EQ(a.api->post("/v1/matches", {{"userId", b.id}, {"decision", "LIKE"}}).status, 200);
    const Resp r = b.api->post("/v1/matches", {{"userId", a.id}, {"decision", "LIKE"}});
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.data()["matched"], true);
    return r.data()["conversationId"].get<std::string>();
}

} // namespace tolami::test
