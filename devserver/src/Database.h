#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro::devserver {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value bound to or read from a statement column.
using DbValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const DbValue& value);
    // One row at a time; false when done.
    bool step();
    void run();  // step until done

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;
    int columnCount() const;
    DbValue value(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One connection shared by all request threads; callers hold lock() for each unit of work,
// so every read-modify-write is atomic with respect to the others.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_mutex); }

    void exec(std::string_view sql);
    // Runs sql with the given parameters; returns every row as text/int values.
    std::vector<std::vector<DbValue>> query(std::string_view sql, const std::vector<DbValue>& params = {});
    void run(std::string_view sql, const std::vector<DbValue>& params = {});
    std::int64_t changes() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
};

// Column helpers for query() rows.
std::int64_t asInt(const DbValue& v, std::int64_t fallback = 0);
std::string asText(const DbValue& v);
bool isNull(const DbValue& v);

}  // namespace kavro::devserver
