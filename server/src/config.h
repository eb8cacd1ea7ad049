// Settings of one server instance; main() fills them from the command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tolami {

struct Config {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string databasePath = "tolami.db";
    std::string dataDir = "data";
    std::string downloadsDir; // installers and release.json; empty: no downloads
    bool devEndpoints = false;
    bool seedDemo = false;
    std::string demoPassword = "tolami-demo-2025";
    std::string googleClientId;
    std::string googleTokenInfoUrl = "https://oauth2.googleapis.com/tokeninfo";
    std::chrono::seconds accessTokenTtl{15 * 60};
    std::chrono::hours refreshTokenTtl{24 * 30};
    std::chrono::minutes codeTtl{10};
    std::chrono::seconds resendInterval{60};
    int maxCodeAttempts = 5;
    std::chrono::seconds presenceWindow{5 * 60};
    std::chrono::seconds ringTimeout{45};
    std::chrono::minutes editWindow{15};
    std::size_t maxUploadBytes = 8 * 1024 * 1024;
    std::size_t maxJsonBytes = 256 * 1024;
    int threads = 32;
    // Argon2id cost; tests lower it, production keeps libsodium's interactive level.
    unsigned long long pwhashOps = 2;            // crypto_pwhash_OPSLIMIT_INTERACTIVE
    std::size_t pwhashMem = 64ull * 1024 * 1024; // crypto_pwhash_MEMLIMIT_INTERACTIVE
    bool quiet = false;
};

} // namespace tolami
