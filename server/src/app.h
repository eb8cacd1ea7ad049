// One server instance: settings, clock, database, dev mailbox and the HTTP listener.
#pragma once

#include "config.h"
#include "db.h"
#include "util.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tolami {

struct MailItem {
    std::string to;
    std::string purpose; // "verify" or "reset"
    std::string subject;
    std::string body;
    std::string code;
    Millis sentAt = 0;
};

// Stand-in for an e-mail transport: mail is printed on the console and kept in
// memory, where the development endpoint can read it.
class Mailbox {
public:
    explicit Mailbox(bool print)
        : m_print(print) {}
    void send(MailItem item);
    std::vector<MailItem> forAddress(const std::string &email) const;

private:
    bool m_print;
    mutable std::mutex m_mutex;
    std::vector<MailItem> m_items;
};

class App {
public:
    explicit App(Config config);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Binds to cfg.host and cfg.port (0 picks a free port); returns the port or -1.
    int bind();
    // Serves until stop(); returns false when listening failed.
    bool listen();
    void stop();

    // The member id behind a bearer token; throws ApiError 401 otherwise.
    std::string authenticate(const std::string &authorizationHeader);

    Config cfg;
    Clock clock;
    Db db;
    Mailbox mailbox;

private:
    std::unique_ptr<httplib::Server> m_server;
};

} // namespace tolami
