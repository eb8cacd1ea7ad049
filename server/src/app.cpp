/*
 * Builds one server instance. The constructor creates the uploads folder, tunes the HTTP listener
 * (thread pool, socket options, timeouts, body limit), installs a JSON error envelope and
 * registers every route group. The caller then calls bind, then listen, which blocks until stop.
 * Mailbox prints each mail to stdout unless cfg.quiet is set and keeps it in memory under a mutex.
 * authenticate turns a bearer header into a member id by hashing the token and looking it up among
 * unexpired access tokens.
 */
#include "app.h"

#include "http.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace tolami {

// Printing happens outside the lock. Only the append to m_items is guarded, so forAddress never
// reads the vector while it is growing.
void Mailbox::send(MailItem item) {
    if (m_print) {
        // The console is this server's mail transport, so the message is shown whole.
        std::printf("[mailbox] to=%s subject=\"%s\"\n%s\n", item.to.c_str(), item.subject.c_str(),
                    item.body.c_str());
        std::fflush(stdout);
    }
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(item));
}

// Walks the list back to front, so the newest mail for the address comes first. The match is
// exact, so callers must pass the same normalized address that the mail was sent to.
std::vector<MailItem> Mailbox::forAddress(const std::string &email) const {
    std::lock_guard lock(m_mutex);
    std::vector<MailItem> out;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->to == email) out.push_back(*it);
    return out;
}

// Members are initialized in declaration order with cfg first, so db and mailbox read the moved-in
// settings through cfg rather than through the moved-from parameter.
App::App(Config config)
    : cfg(std::move(config))
    , db(cfg.databasePath)
    , mailbox(!cfg.quiet)
    , m_server(std::make_unique<httplib::Server>()) {
    // Creates dataDir/uploads and any missing parents. On failure std::filesystem throws, and
    // construction aborts before any route exists.
    std::filesystem::create_directories(std::filesystem::path(cfg.dataDir) / "uploads");

    auto &s = *m_server;
    const int threads = cfg.threads;
    // The lambda captures the thread count by value, so the pool size is fixed at construction.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which lets a second server
    // share the port silently and split the traffic; a busy port must be an error.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A kept-alive connection serves at most 1000 requests and closes after 5 idle seconds. Each
    // read or write gives up after 15 seconds.
    s.set_keep_alive_max_count(1000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(15);
    s.set_write_timeout(15);
    // A request body may exceed maxUploadBytes by at most 65536 bytes. Anything larger is refused
    // by the library and arrives at the error handler below with status 413.
    s.set_payload_max_length(cfg.maxUploadBytes + 64 * 1024);

    // Every answer that is not a handler's own (unknown route, oversized or
    // unreadable request) still gets the JSON error envelope.
    s.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            // A body that is already set means a handler wrote its own answer, so it is passed
            // through unchanged.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            std::string message = "İstek işlenemedi.";
            switch (res.status) {
            case 400:
                message = "Geçersiz istek.";
                break;
            case 404:
                message = "Adres bulunamadı.";
                break;
            case 405:
                message = "Bu yöntem desteklenmiyor.";
                break;
            case 413:
                // An oversized body is reported to clients as 400, with its own message.
                res.status = 400;
                message = "İstek gövdesi çok büyük.";
                break;
            default:
                break;
            }
            res.set_content(errorBody(message).dump(), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
    // An exception that escapes a handler becomes a 500 with a fixed message, and its content is
    // not put in the response.
    s.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(errorBody("Sunucu hatası.").dump(), "application/json");
    });

    Router router(*this, s);
    registerAuthRoutes(router);
    registerProfileRoutes(router);
    registerPresenceRoutes(router);
    registerDiscoverRoutes(router);
    registerMessageRoutes(router);
    registerCallRoutes(router);
    registerMediaRoutes(router);
    registerSafetyRoutes(router);
    registerCommunityRoutes(router);
    registerAiRoutes(router);
    registerEventRoutes(router);
    registerSupportRoutes(router);
    registerMapRoutes(router);
    registerSiteRoutes(router);
    // Development routes are added only when cfg.devEndpoints is set.
    if (cfg.devEndpoints) registerDevRoutes(router);
}

App::~App() {
    stop();
}

int App::bind() {
    // With port 0 the operating system picks a free port and cfg.port is updated to it, for
    // example 0 becomes 43127. On failure the result is -1 and cfg.port is left unchanged.
    if (cfg.port == 0) {
        const int port = m_server->bind_to_any_port(cfg.host);
        if (port > 0) cfg.port = port;
        return port > 0 ? port : -1;
    }
    return m_server->bind_to_port(cfg.host, cfg.port) ? cfg.port : -1;
}

bool App::listen() {
    // Serves on the socket that bind() opened, so bind must succeed first.
    return m_server->listen_after_bind();
}

void App::stop() {
    // Also runs from the destructor, so stop may be called twice.
    if (m_server) m_server->stop();
}

std::string App::authenticate(const std::string &header) {
    static const std::string prefix = "Bearer ";
    // Requires "Bearer " followed by at least one character. Tokens are stored only as SHA-256
    // hex, so the header value is hashed before the lookup. A token that is missing or whose
    // expires_at is not after now gives a 401.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        throw ApiError(401, "Oturum açman gerekiyor.");
    const std::string hash = sha256Hex(std::string_view(header).substr(prefix.size()));
    Tx tx(db);
    auto s =
        tx->q("SELECT user_id FROM access_tokens WHERE token_hash = ? AND expires_at > ?", hash, clock.now());
    if (!s.step()) throw ApiError(401, "Oturumun süresi doldu, yeniden giriş yap.");
    return s.text(0);
}

} // namespace tolami
