// A row's nullable columns as JSON values: null where the column is NULL.
#pragma once

#include "db.h"
#include "util.h"

#include <nlohmann/json.hpp>

namespace tolami {

inline nlohmann::json textOrNull(const Stmt &s, int col)
{
    return s.isNull(col) ? nlohmann::json() : nlohmann::json(s.text(col));
}

inline nlohmann::json numberOrNull(const Stmt &s, int col)
{
    return s.isNull(col) ? nlohmann::json() : nlohmann::json(s.f64(col));
}

// A millisecond time column as its ISO text.
inline nlohmann::json timeOrNull(const Stmt &s, int col)
{
    return s.isNull(col) ? nlohmann::json() : nlohmann::json(isoTime(s.i64(col)));
}

} // namespace tolami
