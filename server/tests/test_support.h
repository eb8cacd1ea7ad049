// An in-process server on a free loopback port and a small HTTP client per member.
#pragma once

#include "app.h"
#include "http.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tolami::test {

struct Resp {
    int status = 0; // 0 when the request did not complete
    json body;
    std::string raw;
    std::string contentType;
    const json &data() const { return body.at("data"); }
    std::string message() const {
        return body.is_object() && body.contains("error") ? body["error"].value("message", "") : "";
    }
};

class TestServer {
public:
    explicit TestServer(const std::function<void(Config &)> &tweak = {});
    ~TestServer();
    App &app() { return *m_app; }
    int port() const { return m_port; }
    std::filesystem::path dataDir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<App> m_app;
    std::thread m_thread;
    int m_port = 0;
};

class Api {
public:
    explicit Api(TestServer &server, std::string token = {});
    Resp get(const std::string &path);
    Resp post(const std::string &path, const json &body = json::object());
    Resp postRaw(const std::string &path, const std::string &body,
                 const std::string &contentType = "application/json");
    Resp patch(const std::string &path, const json &body);
    Resp del(const std::string &path, const std::optional<json> &body = std::nullopt);
    Resp upload(const std::string &path, const std::string &field, const std::string &bytes,
                const std::string &filename = "photo.jpg");
    std::string token;

private:
    httplib::Headers headers() const;
    std::unique_ptr<httplib::Client> m_client;
};

struct Member {
    std::string id;
    std::string email;
    std::string password;
    std::string accessToken;
    std::string refreshToken;
    std::unique_ptr<Api> api;
};

inline const std::string kPassword = "dogru-sifre-123";
inline const std::string kBio = "Kitap okumayı ve doğa yürüyüşlerini seviyorum.";

// Registers, reads the code from the dev mailbox and verifies; sets a bio unless empty.
Member makeMember(TestServer &server, const std::string &email, const std::string &name = "Deniz",
                  const std::string &bio = kBio);
std::string lastCode(TestServer &server, const std::string &email);
json registerBody(const std::string &email, const std::string &name = "Deniz",
                  const std::string &password = kPassword);
// A valid 1x1 PNG, padded with a text chunk up to about `size` bytes.
std::string pngBytes(std::size_t size = 0);
// Two members who liked each other; returns their conversation id.
std::string matchPair(Member &a, Member &b);

} // namespace tolami::test
