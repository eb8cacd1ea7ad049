#include "db.h"

#include <sqlite3.h>

#include <utility>

namespace tolami {

namespace {

// Marked noreturn, so Stmt::step can end on a call to fail without a return statement.
[[noreturn]] void fail(sqlite3 *db, std::string_view what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Each entry moves the schema one version forward; later areas append entries.
const char *const kMigrations[] = {
    R"sql(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT,
    display_name TEXT NOT NULL,
    bio TEXT,
    address TEXT,
    avatar_url TEXT,
    interests TEXT NOT NULL DEFAULT '[]',
    country TEXT,
    city TEXT,
    district TEXT,
    latitude REAL,
    longitude REAL,
    show_map_location INTEGER NOT NULL DEFAULT 1,
    show_online INTEGER NOT NULL DEFAULT 1,
    invite_code TEXT NOT NULL UNIQUE,
    invited_by TEXT REFERENCES users(id) ON DELETE SET NULL,
    email_verified INTEGER NOT NULL DEFAULT 0,
    consent_version TEXT,
    google_sub TEXT UNIQUE,
    last_seen_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE TABLE photos (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    url TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX photos_user ON photos(user_id, created_at);
CREATE TABLE email_codes (
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, purpose)
);
CREATE TABLE sessions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
);
CREATE TABLE access_tokens (
    token_hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
CREATE TABLE refresh_tokens (
    token_hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL,
    used_at INTEGER
);
CREATE TABLE swipes (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    swiper_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    target_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    decision TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    UNIQUE (swiper_id, target_id)
);
CREATE TABLE matches (
    id TEXT PRIMARY KEY,
    user_a TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    user_b TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    swipe_seq INTEGER,
    created_at INTEGER NOT NULL,
    UNIQUE (user_a, user_b)
);
CREATE TABLE blocks (
    blocker_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    blocked_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (blocker_id, blocked_id)
);
CREATE TABLE events (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE event_attendees (
    event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    PRIMARY KEY (event_id, user_id)
);
CREATE TABLE conversations (
    id TEXT PRIMARY KEY,
    title TEXT,
    direct_key TEXT UNIQUE,
    created_at INTEGER NOT NULL,
    last_activity_at INTEGER NOT NULL
);
CREATE TABLE conversation_members (
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    last_read_seq INTEGER NOT NULL DEFAULT 0,
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (conversation_id, user_id)
);
CREATE INDEX conversation_members_user ON conversation_members(user_id);
CREATE TABLE messages (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    sender_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    body TEXT NOT NULL,
    client_message_id TEXT,
    created_at INTEGER NOT NULL,
    edited_at INTEGER,
    UNIQUE (conversation_id, sender_id, client_message_id)
);
CREATE INDEX messages_conversation_time ON messages(conversation_id, created_at);
CREATE TABLE calls (
    id TEXT PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    caller_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    callee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    offer TEXT,
    answer TEXT,
    caller_ice TEXT NOT NULL DEFAULT '[]',
    callee_ice TEXT NOT NULL DEFAULT '[]',
    created_at INTEGER NOT NULL,
    accepted_at INTEGER,
    ended_at INTEGER
);
CREATE INDEX calls_callee ON calls(callee_id, status);
)sql",
    R"sql(
CREATE TABLE reports (
    id TEXT PRIMARY KEY,
    reporter_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    reported_id TEXT REFERENCES users(id) ON DELETE SET NULL,
    reason TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX reports_reporter ON reports(reporter_id, created_at);
)sql",
    R"sql(
CREATE TABLE communities (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    visibility TEXT NOT NULL,
    owner_id TEXT REFERENCES users(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE community_members (
    community_id TEXT NOT NULL REFERENCES communities(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (community_id, user_id)
);
CREATE TABLE posts (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    community_id TEXT NOT NULL REFERENCES communities(id) ON DELETE CASCADE,
    author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    body TEXT NOT NULL,
    image_url TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX posts_community_time ON posts(community_id, created_at);
)sql",
    R"sql(
ALTER TABLE events ADD COLUMN city TEXT;
ALTER TABLE events ADD COLUMN starts_at INTEGER;
ALTER TABLE events ADD COLUMN latitude REAL;
ALTER TABLE events ADD COLUMN longitude REAL;
ALTER TABLE events ADD COLUMN creator_id TEXT REFERENCES users(id) ON DELETE SET NULL;
)sql",
    R"sql(
CREATE TABLE support_tickets (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    status TEXT NOT NULL,
    reply TEXT,
    created_at INTEGER NOT NULL,
    answered_at INTEGER
);
CREATE INDEX support_tickets_user ON support_tickets(user_id, created_at);
)sql",
};

} // namespace

Stmt::Stmt(sqlite3 *db, std::string_view sql)
    : m_db(db) {
    // The length is passed explicitly, so sql need not be NUL-terminated. Invalid SQL throws here,
    // at prepare time, rather than on step.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Stmt::~Stmt() {
    // Finalising a null handle is a no-op in SQLite, which covers moved-from statements.
    sqlite3_finalize(m_stmt);
}

Stmt::Stmt(Stmt &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr)) {}

// SQLite parameter indexes start at 1.
Stmt &Stmt::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

Stmt &Stmt::bind(int index, std::int64_t v) {
    if (sqlite3_bind_int64(m_stmt, index, v) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

Stmt &Stmt::bind(int index, double v) {
    if (sqlite3_bind_double(m_stmt, index, v) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

Stmt &Stmt::bind(int index, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point into a temporary that
    // dies right after binding. The explicit size keeps embedded zero bytes.
    if (sqlite3_bind_text64(m_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

// Returns true for each row and false once done. Any other code, such as busy after the time-out
// or a constraint violation, throws.
bool Stmt::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(m_db, "step");
}

// Drives a statement to completion and discards any rows, which suits INSERT and UPDATE.
void Stmt::run() {
    while (step()) {
    }
}

// Column reads refer to the row produced by the last successful step(). Column indexes start at 0.
bool Stmt::isNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}
std::int64_t Stmt::i64(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}
double Stmt::f64(int col) const {
    return sqlite3_column_double(m_stmt, col);
}

std::string Stmt::text(int col) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // Text is read before the byte count, as SQLite advises. The count keeps embedded zero bytes,
    // and a NULL column gives an empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

// Unlike text, the opt readers tell NULL apart from an empty string or zero.
std::optional<std::string> Stmt::optText(int col) const {
    if (isNull(col)) return std::nullopt;
    return text(col);
}

std::optional<double> Stmt::optF64(int col) const {
    if (isNull(col)) return std::nullopt;
    return f64(col);
}

std::optional<std::int64_t> Stmt::optI64(int col) const {
    if (isNull(col)) return std::nullopt;
    return i64(col);
}

Db::Db(const std::string &path) {
    // NOMUTEX turns off SQLite's per-connection locking; callers serialise through the Db mutex
    // instead.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may return a handle even when open fails, so it is used for the message and then
        // closed. A null handle means no memory was available.
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DbError("open " + path + ": " + msg);
    }
    // Waits up to 5000 ms for locks held by other connections before a statement fails with busy.
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA foreign_keys = ON");
    // WAL needs a file, so it is skipped for an in-memory database.
    if (path != ":memory:") exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    // Every Db is fully migrated before its constructor returns.
    migrate();
}

Db::~Db() {
    sqlite3_close(m_db);
}

void Db::exec(std::string_view sql) {
    // The copy supplies the NUL terminator that sqlite3_exec needs. sqlite3_exec runs every
    // statement in the text, which the multi-statement migrations rely on.
    const std::string s(sql);
    char *err = nullptr;
    if (sqlite3_exec(m_db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown";
        sqlite3_free(err);
        throw DbError("exec: " + msg);
    }
}

// Counts the rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
std::int64_t Db::changes() const {
    return sqlite3_changes64(m_db);
}
std::int64_t Db::lastRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

// user_version counts the migration entries already applied. With five entries, a new file at
// version 0 runs entries 0 to 4 and ends at 5, while a file at 3 runs only entries 3 and 4.
void Db::migrate() {
    std::lock_guard lock(m_mutex);
    auto version = q("PRAGMA user_version");
    version.step();
    const auto current = version.i64(0);
    const auto total = static_cast<std::int64_t>(std::size(kMigrations));
    for (auto v = current; v < total; ++v) {
        // Each entry and its version bump commit together, so a failure rolls back only that
        // entry, leaves the version at the last complete one, and rethrows.
        exec("BEGIN IMMEDIATE");
        try {
            exec(kMigrations[v]);
            exec("PRAGMA user_version = " + std::to_string(v + 1));
            exec("COMMIT");
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }
}

// The mutex is taken before BEGIN IMMEDIATE. IMMEDIATE claims the write lock up front, so writes
// later in the transaction cannot fail with busy.
Tx::Tx(Db &db)
    : m_db(db)
    , m_lock(db.mutex()) {
    m_db.exec("BEGIN IMMEDIATE");
}

Tx::~Tx() {
    // After commit the lock is already released, so only an unfinished Tx rolls back. Errors are
    // swallowed because this can run while an exception is unwinding.
    if (!m_done && m_lock.owns_lock()) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Tx::commit() {
    // If COMMIT throws, m_done stays false and the lock stays held, so the destructor rolls back.
    // Unlocking only after a successful commit lets the next Tx begin.
    m_db.exec("COMMIT");
    m_done = true;
    m_lock.unlock();
}

} // namespace tolami
