/*
 * Keeps string values in a SQLite table, each under a record and a key. open() creates or checks
 * the database, and replaces a damaged one with an empty one after moving it aside. save() does
 * the same when a write reports damage, then writes once more; load(), remove() and keys() do not
 * repair. The object owns a single connection, which repair() closes and replaces.
 */
#include "platform/app/LocalStore.hpp"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cctype>
#include <ctime>

namespace torvane::app {

namespace {

// One prepared statement with its text parameters bound; finalised on scope exit.
class Statement {
public:
    // A failed prepare leaves a null statement, which bind() and step() tolerate, so callers can
    // chain the calls and test only the result.
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, std::string_view text)
    {
        if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Valid only after step() returned SQLITE_ROW. The byte count is read after the text, because
    // converting to text can change it, and using it preserves embedded zero bytes.
    std::string column(int index) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
    }
    const char* error() const { return sqlite3_errmsg(db_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

bool isDamage(int rc)
{
    // Extended result codes keep the primary code in the low byte, so a variant such as
    // SQLITE_CORRUPT_INDEX counts as damage too.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

struct Opened {
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    std::string message;
};

Opened failed(sqlite3* db, int rc, std::string message)
{
    sqlite3_close(db);
    return {nullptr, rc, std::move(message)};
}

// Opens the database and makes sure it is one: SQLite reads a file only when it is first used,
// so the table is prepared and the pages checked here, not at the first save.
Opened openDatabase(const std::filesystem::path& path, int busyTimeoutMs)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failed(db, rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // Set before the first statement, so that creating the table already waits for another
    // connection's lock.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS store (record TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
                     " PRIMARY KEY (record, key))",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed(db, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    }
    Statement check(db, "PRAGMA quick_check");
    const int step = check.step();
    if (step != SQLITE_ROW) return failed(db, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    const std::string verdict = check.column(0);
    // quick_check answers with the single row "ok" for a sound database; otherwise the first row
    // describes a problem, which is reported as corruption.
    if (verdict != "ok") return failed(db, SQLITE_CORRUPT, verdict);
    return {db, SQLITE_OK, {}};
}

// The damaged file and its journals go aside together: a journal left behind would be played
// into the new database.
void moveAside(const std::filesystem::path& path, const std::string& why)
{
    const std::filesystem::path aside = LocalStore::asideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) throw LocalStoreError("Cannot move the damaged local store " + path.string() + " aside: " + ec.message());
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path companion = path;
        companion += suffix;
        std::filesystem::path companionAside = aside;
        companionAside += suffix;
        if (std::filesystem::exists(companion, ec)) std::filesystem::rename(companion, companionAside, ec);
    }
    spdlog::warn("local store {} is damaged ({}); it was moved aside to {} and a new one made", path.string(), why,
                 aside.string());
}

}  // namespace

// Only damage leads to a second attempt; other failures, such as a lock held too long, throw and
// leave the file in place. It also throws when the damaged file cannot be moved or the new one
// cannot be opened.
std::unique_ptr<LocalStore> LocalStore::open(const std::filesystem::path& path, int busyTimeoutMs)
{
    Opened opened = openDatabase(path, busyTimeoutMs);
    if (!opened.db && isDamage(opened.rc)) {
        moveAside(path, opened.message);
        opened = openDatabase(path, busyTimeoutMs);
    }
    if (!opened.db) throw LocalStoreError("Cannot open the local store " + path.string() + ": " + opened.message);
    return std::unique_ptr<LocalStore>(new LocalStore(opened.db, path, busyTimeoutMs));
}

std::filesystem::path LocalStore::asideName(const std::filesystem::path& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path.string() + ".damaged-" + stamp;
    std::filesystem::path aside = base;
    std::error_code ec;
    // Files set aside within the same second still get different names: the second ends in -2, the
    // next in -3.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    return aside;
}

// Swaps the damaged database for an empty one; earlier values remain only in the file set aside. A
// failed move is just logged, as the file may have been deleted, and opening then still makes a
// new one. When opening fails, db_ stays null.
bool LocalStore::repair()
{
    // The connection is closed before its file is renamed. Clearing db_ keeps the destructor from
    // closing the same handle again if no new one opens.
    sqlite3_close(db_);
    db_ = nullptr;
    try {
        moveAside(path_, "a save found it damaged");
    } catch (const LocalStoreError& error) {
        spdlog::warn("{}", error.what());
    }
    Opened opened = openDatabase(path_, busyTimeoutMs_);
    if (!opened.db) {
        spdlog::warn("local store: cannot make a new {}: {}", path_.string(), opened.message);
        return false;
    }
    db_ = opened.db;
    return true;
}

std::filesystem::path LocalStore::defaultPath(const std::string& projectGuid)
{
    // A guid here is 36 characters, with hyphens at 8, 13, 18 and 23 and hex digits elsewhere. The
    // text becomes a folder name, so the test also keeps path separators out of it.
    bool isGuid = projectGuid.size() == 36;
    for (std::size_t at = 0; isGuid && at < projectGuid.size(); ++at) {
        const auto c = static_cast<unsigned char>(projectGuid[at]);
        isGuid = (at == 8 || at == 13 || at == 18 || at == 23) ? c == '-' : std::isxdigit(c) != 0;
    }
    if (!isGuid)
        spdlog::warn("local store: \"{}\" is no project guid; the shared store \"player\" is used", projectGuid);
    char* folder = SDL_GetPrefPath("Torvane", isGuid ? projectGuid.c_str() : "player");
    // SDL returns null when it can provide no folder; the working directory is used then.
    std::filesystem::path base = folder ? std::filesystem::path(folder) : std::filesystem::current_path();
    SDL_free(folder);
    return base / "localstore.sqlite";
}

LocalStore::~LocalStore() { sqlite3_close(db_); }

bool LocalStore::save(std::string_view record, std::string_view key, std::string_view value)
{
    // The statement lives only inside the lambda, so it is finalised before repair() runs;
    // sqlite3_close refuses to close a connection that still has statements.
    const auto write = [&] {
        Statement stmt(db_,
                       "INSERT INTO store (record, key, value) VALUES (?1, ?2, ?3)"
                       " ON CONFLICT (record, key) DO UPDATE SET value = excluded.value");
        stmt.bind(1, record).bind(2, key).bind(3, value);
        // Without a statement there is no step to report, so the connection's code is read
        // instead. Damage found while preparing thus reaches repair() as well.
        const int rc = stmt.ok() ? stmt.step() : sqlite3_extended_errcode(db_);
        if (rc != SQLITE_DONE && !isDamage(rc))
            spdlog::warn("local store: cannot save key \"{}\" of record \"{}\": {}", key, record, stmt.error());
        return rc;
    };
    int rc = write();
    // A file damaged while the game runs is set aside like one found damaged on opening.
    if (isDamage(rc) && repair()) rc = write();
    if (rc != SQLITE_DONE) {
        spdlog::warn("local store: key \"{}\" of record \"{}\" was not saved", key, record);
        return false;
    }
    return true;
}

// No value means either that the key is not stored or that the read failed; only the failure is
// logged. A stored empty value comes back as an empty string.
std::optional<std::string> LocalStore::load(std::string_view record, std::string_view key) const
{
    Statement stmt(db_, "SELECT value FROM store WHERE record = ?1 AND key = ?2");
    stmt.bind(1, record).bind(2, key);
    const int rc = stmt.step();
    if (rc == SQLITE_ROW) return stmt.column(0);
    if (rc != SQLITE_DONE)
        spdlog::warn("local store: cannot load key \"{}\" of record \"{}\": {}", key, record, stmt.error());
    return std::nullopt;
}

// Removing a key that is not stored succeeds as well, since the statement completes whether or not
// a row matched.
bool LocalStore::remove(std::string_view record, std::string_view key)
{
    Statement stmt(db_, "DELETE FROM store WHERE record = ?1 AND key = ?2");
    stmt.bind(1, record).bind(2, key);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) {
        spdlog::warn("local store: cannot remove key \"{}\" of record \"{}\": {}", key, record, stmt.error());
        return false;
    }
    return true;
}

std::vector<std::string> LocalStore::keys(std::string_view record) const
{
    // The default collation compares bytes, so "Z" comes before "a".
    Statement stmt(db_, "SELECT key FROM store WHERE record = ?1 ORDER BY key");
    stmt.bind(1, record);
    std::vector<std::string> result;
    while (stmt.step() == SQLITE_ROW) result.push_back(stmt.column(0));
    return result;
}

}  // namespace torvane::app
