// Request plumbing shared by the areas: the response envelope, typed errors,
// bearer authentication and reading JSON bodies strictly.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tolami {

using json = nlohmann::json;
class App;

// Thrown by handlers; becomes {"error":{"message":…}} with the status.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string message)
        : std::runtime_error(message)
        , status(status) {}
    int status;
};

struct Ctx {
    Ctx(App &a, const httplib::Request &rq, httplib::Response &rs)
        : app(a)
        , req(rq)
        , res(rs) {}
    App &app;
    const httplib::Request &req;
    httplib::Response &res;
    std::string userId; // empty on public routes

    // The JSON object of the body; an empty body counts as {}.
    const json &body();
    std::string param(std::size_t i) const { return req.matches[static_cast<int>(i)].str(); }
    std::optional<std::string> query(const std::string &key) const;
    // The "limit" query value: `def` when absent, else a whole number in 1…max (400 otherwise).
    int limit(int def, int max) const;

    void ok(const json &data, int status = 200);
    void ok(const json &data, const json &meta);

private:
    std::optional<json> m_body;
};

// Strict readers of body members; each failure is a 400 with the key named.
std::string reqString(const json &body, const char *key);
std::optional<std::string> optString(const json &body, const char *key); // missing or null → nullopt
bool hasKey(const json &body, const char *key);
bool reqBool(const json &body, const char *key);
double reqNumber(const json &body, const char *key);

// Text checks on trimmed input; messages are shown to the member as they are.
std::string checkedText(const std::string &value, std::size_t minChars, std::size_t maxChars,
                        const std::string &tooShort, const std::string &tooLong);

json errorBody(const std::string &message);

enum class Access { Public, Member };

class Router {
public:
    Router(App &app, httplib::Server &server)
        : m_app(app)
        , m_server(server) {}
    using Handler = std::function<void(Ctx &)>;
    void get(const std::string &pattern, Handler h, Access a = Access::Member);
    void post(const std::string &pattern, Handler h, Access a = Access::Member);
    void patch(const std::string &pattern, Handler h, Access a = Access::Member);
    void del(const std::string &pattern, Handler h, Access a = Access::Member);
    httplib::Server &server() { return m_server; }
    App &app() { return m_app; }

private:
    httplib::Server::Handler wrap(Handler h, Access a);
    App &m_app;
    httplib::Server &m_server;
};

// Area registration; each lives in its own file.
void registerAuthRoutes(Router &r);
void registerProfileRoutes(Router &r);
void registerPresenceRoutes(Router &r);
void registerDiscoverRoutes(Router &r);
void registerMessageRoutes(Router &r);
void registerCallRoutes(Router &r);
void registerMediaRoutes(Router &r);
void registerSafetyRoutes(Router &r);
void registerCommunityRoutes(Router &r);
void registerAiRoutes(Router &r);
void registerEventRoutes(Router &r);
void registerSupportRoutes(Router &r); // with --dev also the stand-in answer route
void registerMapRoutes(Router &r);
void registerSiteRoutes(Router &r);
void registerDevRoutes(Router &r);

} // namespace tolami
