// Account and session helpers used outside the auth routes (seeding, tests).
#pragma once

#include "app.h"
#include "http.h"

#include <optional>
#include <string>

namespace tolami {

struct NewMember {
    std::string email;
    std::optional<std::string> passwordHash;
    std::string displayName;
    std::optional<std::string> invitedBy;
    bool verified = false;
    std::optional<std::string> consentVersion;
    std::optional<std::string> googleSub;
};

// Inserts a member with a fresh invite code; returns the id. Caller holds a Tx.
std::string createMember(App &app, Db &db, const NewMember &m);
// A new session with its first token pair, as the sign-in answers carry it.
json startSession(App &app, Db &db, const std::string &userId);
json issueSession(App &app, Db &db, const std::string &userId, const std::string &sessionId);
std::string hashPasswordFor(const App &app, const std::string &password);

} // namespace tolami
