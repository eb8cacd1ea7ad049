// Demo community for running the client against a fresh database.
#pragma once

#include "app.h"

namespace tolami {

// Fills an empty database; returns false (and changes nothing) when members exist.
bool seedDemo(App &app);

// Part of seedDemo: communities with posts, more events, support tickets, a block and a
// report. `members` are the seeded members in their table's order; the caller holds a Tx.
void seedDemoActivity(App &app, Db &db, const std::vector<std::string> &members, const std::string &demo,
                      const std::string &demo2, Millis now);
// 19:00 in Türkiye (16:00 UTC) of the day `days` after the one of `now`.
Millis demoEveningAfter(Millis now, int days);

} // namespace tolami
