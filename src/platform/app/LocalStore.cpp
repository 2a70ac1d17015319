#include "platform/app/LocalStore.hpp"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

namespace torvane::app {

namespace {

// One prepared statement with its text parameters bound; finalised on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, std::string_view text) {
        if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::string column(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
    }
    const char* error() const { return sqlite3_errmsg(db_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::unique_ptr<LocalStore> LocalStore::open(const std::filesystem::path& path, int busyTimeoutMs) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw LocalStoreError("Cannot open the local store " + path.string() + ": " + message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    char* error = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS store (record TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
                     " PRIMARY KEY (record, key))",
                     nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_close(db);
        throw LocalStoreError("Cannot prepare the local store " + path.string() + ": " + message);
    }
    return std::unique_ptr<LocalStore>(new LocalStore(db));
}

std::filesystem::path LocalStore::defaultPath(const std::string& gameName) {
    char* folder = SDL_GetPrefPath("Torvane", gameName.empty() ? "player" : gameName.c_str());
    std::filesystem::path base = folder ? std::filesystem::path(folder) : std::filesystem::current_path();
    SDL_free(folder);
    return base / "localstore.sqlite";
}

LocalStore::~LocalStore() { sqlite3_close(db_); }

bool LocalStore::save(std::string_view record, std::string_view key, std::string_view value) {
    Statement stmt(db_, "INSERT INTO store (record, key, value) VALUES (?1, ?2, ?3)"
                        " ON CONFLICT (record, key) DO UPDATE SET value = excluded.value");
    stmt.bind(1, record).bind(2, key).bind(3, value);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) {
        spdlog::warn("local store: cannot save key \"{}\" of record \"{}\": {}", key, record, stmt.error());
        return false;
    }
    return true;
}

std::optional<std::string> LocalStore::load(std::string_view record, std::string_view key) const {
    Statement stmt(db_, "SELECT value FROM store WHERE record = ?1 AND key = ?2");
    stmt.bind(1, record).bind(2, key);
    const int rc = stmt.step();
    if (rc == SQLITE_ROW) return stmt.column(0);
    if (rc != SQLITE_DONE) spdlog::warn("local store: cannot load key \"{}\" of record \"{}\": {}", key, record, stmt.error());
    return std::nullopt;
}

bool LocalStore::remove(std::string_view record, std::string_view key) {
    Statement stmt(db_, "DELETE FROM store WHERE record = ?1 AND key = ?2");
    stmt.bind(1, record).bind(2, key);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) {
        spdlog::warn("local store: cannot remove key \"{}\" of record \"{}\": {}", key, record, stmt.error());
        return false;
    }
    return true;
}

std::vector<std::string> LocalStore::keys(std::string_view record) const {
    Statement stmt(db_, "SELECT key FROM store WHERE record = ?1 ORDER BY key");
    stmt.bind(1, record);
    std::vector<std::string> result;
    while (stmt.step() == SQLITE_ROW) result.push_back(stmt.column(0));
    return result;
}

}  // namespace torvane::app
