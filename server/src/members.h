// Facts about members that several areas need: blocks, presence, brief records.
#pragma once

#include "app.h"
#include "http.h"

#include <string>
#include <vector>

namespace tolami {

bool blockedEitherWay(Db &db, const std::string &a, const std::string &b);
// Active: a heartbeat within the presence window and the online status not hidden.
bool isActive(App &app, Db &db, const std::string &userId);
Millis activeSince(const App &app);
std::vector<std::string> photosOf(Db &db, const std::string &userId);
std::vector<std::string> interestsFromJson(const std::string &text);
// {"id","displayName","avatarUrl"}; null when the member does not exist.
json memberBrief(Db &db, const std::string &userId);
bool memberExists(Db &db, const std::string &userId);

} // namespace tolami
