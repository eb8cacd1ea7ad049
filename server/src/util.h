// Small helpers shared by every area: time, random ids and tokens, text checks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolami {

// Milliseconds since the Unix epoch, UTC.
using Millis = std::int64_t;

// Wall clock with an adjustable offset, so that tests can move time forward
// across expiry windows (codes, tokens, edit window, ringing time-out).
class Clock {
public:
    Millis now() const;
    void advance(std::chrono::milliseconds by) { m_offset += by.count(); }

private:
    std::atomic<Millis> m_offset{0};
};

// "2025-03-07T09:05:01.123Z"
std::string isoTime(Millis ms);
// Accepts "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)"; sub-millisecond digits are dropped.
std::optional<Millis> parseIsoTime(std::string_view text);

// Random identifiers: a prefix and 20 lower-case hex digits.
std::string newId(std::string_view prefix);
// 32 random bytes, URL-safe base64 without padding.
std::string newToken();
// Hex SHA-256; tokens and codes are stored only in this form.
std::string sha256Hex(std::string_view data);
// Uniform random six-digit code, zero-padded.
std::string newSixDigitCode();
std::string randomHex(std::size_t bytes);

std::string trim(std::string_view s);
// Number of Unicode code points; invalid UTF-8 gives nullopt.
std::optional<std::size_t> utf8Length(std::string_view s);
std::string toLowerAscii(std::string_view s);

// Great-circle distance in kilometres.
double haversineKm(double lat1, double lon1, double lat2, double lon2);

} // namespace tolami
