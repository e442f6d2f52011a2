/*
 * Wraps the SQLite C API so that failures to open, prepare, bind, step or exec become a DbError
 * and handles are released by destructors. Database holds one connection; query() and run() build
 * a Statement per call, bind the parameters in order, step it to the end and let it finalize on
 * return or on a throw. Rows come back as DbValue variants, which asInt, asText and isNull read
 * without the caller touching std::variant.
 */
#include "Database.h"

namespace kavro::devserver {

// The tail pointer is null, so just the first statement in sql is compiled. On an error SQLite
// leaves m_stmt null, so nothing leaks though the destructor doesn't run after a throw here.
Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        throw DbError(std::string("prepare failed: ") + sqlite3_errmsg(db));
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// Parameter indexes start at 1, unlike the columns read back, which start at 0. Returns the
// statement so that binds can be chained.
Statement& Statement::bind(int index, const DbValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else {
        const auto& s = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, so value may be gone before step()
        // runs.
        rc = sqlite3_bind_text(m_stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw DbError(std::string("bind failed: ") + sqlite3_errmsg(m_db));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(std::string("step failed: ") + sqlite3_errmsg(m_db));
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string Statement::text(int column) const {
    // The text must be fetched before its size: sqlite3_column_text may convert the column, and
    // the byte count then refers to that UTF-8 form. NULL yields a null pointer and so an empty
    // string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

DbValue Statement::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return integer(column);
    // Reals and blobs have no variant member of their own and come back as text.
    default: return text(column);
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // still has to be closed.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Database::~Database() { sqlite3_close(m_db); }

void Database::exec(std::string_view sql) {
    char* err = nullptr;
    // sqlite3_exec needs a terminating NUL, which a string_view doesn't promise.
    const std::string s(sql);
    if (sqlite3_exec(m_db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

std::vector<std::vector<DbValue>> Database::query(std::string_view sql, const std::vector<DbValue>& params) {
    Statement st(m_db, sql);
    for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    std::vector<std::vector<DbValue>> rows;
    while (st.step()) {
        std::vector<DbValue> row;
        for (int c = 0; c < st.columnCount(); ++c) row.push_back(st.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void Database::run(std::string_view sql, const std::vector<DbValue>& params) {
    Statement st(m_db, sql);
    for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    st.run();
}

// The count belongs to the connection's latest change, so read it under the same lock() as the
// statement it describes.
std::int64_t Database::changes() const { return sqlite3_changes64(m_db); }

// Text is parsed by its leading number: "42" gives 42 and "12abc" gives 12, while "abc", an
// out-of-range number or null gives the fallback.
std::int64_t asInt(const DbValue& v, std::int64_t fallback) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*s);
        } catch (...) {
        }
    }
    return fallback;
}

std::string asText(const DbValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return {};
}

bool isNull(const DbValue& v) { return std::holds_alternative<std::nullptr_t>(v); }

}  // namespace kavro::devserver
