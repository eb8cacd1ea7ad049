/*
 * Implements the shared helpers: an offset clock, conversion between epoch milliseconds and UTC
 * ISO-8601 text, random ids, tokens and codes, SHA-256 hex, and small text and distance helpers.
 * Both time functions go through the day-count helpers, which map proleptic Gregorian dates to
 * days since 1970-01-01 and back. As a result, isoTime output for years 0 through 9999 parses back
 * to the same millisecond value. All randomness and hashing come from libsodium.
 */
#include "util.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tolami {

Millis Clock::now() const {
    const auto sys = std::chrono::system_clock::now().time_since_epoch();
    // The offset is added to each reading, so Clock::advance shifts every later now() result; the
    // atomic load lets advance run on another thread.
    return std::chrono::duration_cast<std::chrono::milliseconds>(sys).count() + m_offset.load();
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March so that a leap day is the year's last day. For 2024-02-29, y becomes
    // 2023 and doy becomes 365. Tracing 1970-01-01 gives era 4, doe 135080 and a result of 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d) {
    z += 719468;
    // Floor division for negative day counts, so dates before year 0 land in the right 400-year
    // era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March (0 to 11). Values 10 and 11 are January and February of the next
    // calendar year, hence the year adjustment below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Fails when the digits would run past the end of s, which lets callers test the length and the
// content in one call. out is left untouched on failure.
bool readDigits(std::string_view s, std::size_t pos, std::size_t count, int &out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

std::string isoTime(Millis ms) {
    // C++ division truncates toward zero, so a negative ms leaves a negative remainder; the block
    // below turns it into floor division. For ms = -1 this gives days -1 and rest 86399999, which
    // renders as 1969-12-31T23:59:59.999Z.
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const auto secs = rest / 1000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(y),
                  m, d, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60), static_cast<long long>(rest % 1000));
    return buf;
}

std::optional<Millis> parseIsoTime(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The short-circuit order matters: the first readDigits guarantees 4 bytes, then the size
    // check of at least 19 runs before any direct s[4] to s[16] indexing.
    if (!readDigits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !readDigits(s, 5, 2, mo) || s[7] != '-' ||
        !readDigits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
        !readDigits(s, 11, 2, h) || s[13] != ':' || !readDigits(s, 14, 2, mi) || s[16] != ':' ||
        !readDigits(s, 17, 2, se))
        return std::nullopt;
    // Only per-field ranges are checked here. A seconds value of 60 is accepted and simply adds
    // one more second.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::size_t pos = 19;
    Millis frac = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Only the first three fraction digits count, and the rest are consumed and dropped.
            // ".5" becomes 500 ms, ".123456" becomes 123 ms, and a bare "." is rejected.
            if (digits < 3) frac = frac * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i)
            frac *= 10;
    }
    Millis offsetMin = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!readDigits(s, pos + 1, 2, oh)) return std::nullopt;
        std::size_t mpos = pos + 3;
        if (mpos < s.size() && s[mpos] == ':') ++mpos;
        if (!readDigits(s, mpos, 2, om)) return std::nullopt;
        // The colon is optional, so "+03:00" and "+0300" both give 180 minutes; the offset is
        // subtracted at the end to reach UTC.
        offsetMin = sign * (oh * 60 + om);
        pos = mpos + 2;
    } else {
        return std::nullopt;
    }
    // Any trailing characters after the zone designator reject the whole string.
    if (pos != s.size()) return std::nullopt;
    const Millis days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    // Example: "1970-01-01T03:00:00+03:00" gives days 0 and 10800000 ms, minus 180 × 60000, so the
    // result is 0.
    return ((days * 24 + h) * 60 + mi) * 60000 + Millis{se} * 1000 + frac - offsetMin * 60000;
}

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex writes a terminating NUL, which needs the extra byte; pop_back removes it
    // again.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
    hex.pop_back();
    return hex;
}

std::string newId(std::string_view prefix) {
    // Ten random bytes become 20 lower-case hex digits after the prefix.
    return std::string(prefix) + randomHex(10);
}

std::string newToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const std::size_t len = sodium_base64_encoded_len(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    std::string out(len, '\0');
    sodium_bin2base64(out.data(), out.size(), raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The encoded length includes room for the NUL, so the string is cut to the characters
    // actually written. For 32 bytes that is 43 characters.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string newSixDigitCode() {
    char buf[8];
    // randombytes_uniform gives 0 to 999999 with no modulo bias, and %06u pads it, so 42 becomes
    // "000042". The 8-byte buffer holds six digits plus NUL.
    std::snprintf(buf, sizeof buf, "%06u", randombytes_uniform(1000000));
    return buf;
}

std::string trim(std::string_view s) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    // An input that is all whitespace gives an empty string.
    return std::string(s.substr(b, e - b));
}

std::optional<std::size_t> utf8Length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte decides the sequence length; a stray continuation byte or a 0xF8+ byte
        // gives 0 and fails. For example, 'ş' (0xC5 0x9F) counts as one code point.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
        i += n;
        ++count;
    }
    return count;
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

double haversineKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadiusKm = 6371.0088;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push sqrt(a) slightly above 1 for near-antipodal points, and asin would then
    // return NaN; the clamp prevents that.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace tolami
