// Conversation records shared by messaging, matches and calls.
#pragma once

#include "app.h"
#include "http.h"

#include <optional>
#include <string>
#include <vector>

namespace tolami {

// The one-to-one conversation of two members, created when missing. Caller holds a Tx.
std::string directConversation(App &app, Db &db, const std::string &a, const std::string &b);
std::optional<std::string> findDirectConversation(Db &db, const std::string &a, const std::string &b);
bool isMember(Db &db, const std::string &conversationId, const std::string &userId);
std::vector<std::string> membersOf(Db &db, const std::string &conversationId);
bool matched(Db &db, const std::string &a, const std::string &b);

} // namespace tolami
