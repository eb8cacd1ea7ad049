// tolami-server: the reference REST service, on loopback by default.
#include "app.h"
#include "seed.h"

#include <sodium.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Gives the signal handler a way to the running app; it is set only after a successful bind and
// cleared once listen returns, so a signal outside that span does nothing.
tolami::App *g_app = nullptr;

void onSignal(int) {
    if (g_app) g_app->stop();
}

void usage() {
    std::cout << "Usage: tolami-server [options]\n"
                 "  --host ADDR              listen address (default 127.0.0.1)\n"
                 "  --port N                 port (default 8787)\n"
                 "  --db FILE                SQLite database file (default tolami.db)\n"
                 "  --data-dir DIR           folder for uploaded files (default data)\n"
                 "  --downloads-dir DIR      folder of installers and their release.json (default none)\n"
                 "  --seed-demo              fill an empty database with the demo community\n"
                 "  --demo-password TEXT     password of the demo accounts (default tolami-demo-2025)\n"
                 "  --dev                    enable development endpoints (mailbox, support answers)\n"
                 "  --access-ttl-seconds N   access token lifetime (default 900)\n"
                 "  --ring-timeout-seconds N ringing time before a call is missed (default 45)\n"
                 "  --google-client-id ID    enable Google sign-in for this OAuth client id\n"
                 "  --help                   this text\n";
}

} // namespace

int main(int argc, char **argv) {
    // libsodium has to be ready before the App is built; a negative result from sodium_init means
    // it failed.
    if (sodium_init() < 0) {
        std::cerr << "libsodium could not be initialised\n";
        return 1;
    }
    tolami::Config cfg;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it; a missing value
        // exits with status 2, like every other usage error.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // Only a whole non-negative number passes: stol must use every character, so "80x" and
        // "-1" are rejected, and input that makes stol throw gets the same message.
        const auto number = [&]() -> long {
            const std::string v = value();
            try {
                std::size_t used = 0;
                const long n = std::stol(v, &used);
                if (used == v.size() && n >= 0) return n;
            } catch (...) {
            }
            std::cerr << arg << ": not a number: " << v << "\n";
            std::exit(2);
        };
        // Options match exactly, and a repeated option overwrites its earlier value.
        if (arg == "--host")
            cfg.host = value();
        else if (arg == "--port")
            cfg.port = static_cast<int>(number());
        else if (arg == "--db")
            cfg.databasePath = value();
        else if (arg == "--data-dir")
            cfg.dataDir = value();
        else if (arg == "--downloads-dir")
            cfg.downloadsDir = value();
        else if (arg == "--seed-demo")
            cfg.seedDemo = true;
        else if (arg == "--demo-password")
            cfg.demoPassword = value();
        else if (arg == "--dev")
            cfg.devEndpoints = true;
        else if (arg == "--access-ttl-seconds")
            cfg.accessTokenTtl = std::chrono::seconds(number());
        else if (arg == "--ring-timeout-seconds")
            cfg.ringTimeout = std::chrono::seconds(number());
        else if (arg == "--google-client-id")
            cfg.googleClientId = value();
        else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "unknown option: " << arg << "\n";
            usage();
            return 2;
        }
    }
    // number() already refuses negatives, so only a port above 65535 or a token lifetime of 0 is
    // left to reject here; a port of 0 and a ring timeout of 0 pass.
    if (cfg.port > 65535 || cfg.accessTokenTtl.count() < 1) {
        std::cerr << "invalid port or token lifetime\n";
        return 2;
    }

    try {
        tolami::App app(cfg);
        // Seeding happens before binding, so the demo data exists before any request can arrive.
        if (cfg.seedDemo) {
            if (tolami::seedDemo(app))
                std::cout
                    << "Demo community created. Sign in as demo@tolami.app or demo2@tolami.app with the demo "
                       "password (see --demo-password).\n";
            else
                std::cout << "Database already has members; demo data not added.\n";
        }
        if (app.bind() < 0) {
            std::cerr << "cannot listen on " << cfg.host << ":" << cfg.port << "\n";
            return 1;
        }
        // Handlers are installed only once the port is bound. g_app is cleared before app goes out
        // of scope, so a late signal cannot reach a destroyed object.
        g_app = &app;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::cout << "tolami-server listening on http://" << cfg.host << ":" << app.cfg.port
                  << (cfg.devEndpoints ? " (development endpoints on)" : "") << std::endl;
        // listen blocks while serving, and its result becomes the exit status.
        const bool ok = app.listen();
        g_app = nullptr;
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "tolami-server: " << e.what() << "\n";
        return 1;
    }
}
