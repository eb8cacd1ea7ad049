// SQLite access: one connection shared by all request threads behind one mutex.
// Every statement is prepared and its values bound, never spliced into the SQL.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tolami {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Stmt {
public:
    Stmt(sqlite3 *db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt(Stmt &&other) noexcept;

    Stmt &bind(int index, std::nullptr_t);
    Stmt &bind(int index, std::int64_t v);
    Stmt &bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt &bind(int index, long long v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt &bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
    Stmt &bind(int index, double v);
    Stmt &bind(int index, std::string_view v);
    Stmt &bind(int index, const std::string &v) { return bind(index, std::string_view(v)); }
    Stmt &bind(int index, const char *v) { return bind(index, std::string_view(v)); }
    template <class T> Stmt &bind(int index, const std::optional<T> &v) {
        return v ? bind(index, *v) : bind(index, nullptr);
    }

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs to completion.
    void run();

    bool isNull(int col) const;
    std::int64_t i64(int col) const;
    double f64(int col) const;
    std::string text(int col) const;
    std::optional<std::string> optText(int col) const;
    std::optional<double> optF64(int col) const;
    std::optional<std::int64_t> optI64(int col) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Db {
public:
    explicit Db(const std::string &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // The caller holds the lock (see Tx) for every use of the statements below.
    template <class... Args> Stmt q(std::string_view sql, const Args &...args) {
        Stmt s(m_db, sql);
        int i = 1;
        (s.bind(i++, args), ...);
        return s;
    }
    void exec(std::string_view sql);
    std::int64_t changes() const;
    std::int64_t lastRowId() const;

    std::mutex &mutex() { return m_mutex; }

private:
    void migrate();

    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};

// Holds the database lock and one transaction until commit (which releases the lock);
// rolls back unless committed.
class Tx {
public:
    explicit Tx(Db &db);
    ~Tx();
    Tx(const Tx &) = delete;
    Tx &operator=(const Tx &) = delete;
    void commit();
    Db *operator->() { return &m_db; }
    Db &db() { return m_db; }

private:
    Db &m_db;
    std::unique_lock<std::mutex> m_lock;
    bool m_done = false;
};

} // namespace tolami
