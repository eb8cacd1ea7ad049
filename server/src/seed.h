// Demo community for running the client against a fresh database.
#pragma once

#include "app.h"

namespace tolami {

// Fills an empty database; returns false (and changes nothing) when members exist.
bool seedDemo(App &app);

} // namespace tolami
