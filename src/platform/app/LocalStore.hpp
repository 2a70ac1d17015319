#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace torvane::app {

class LocalStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's local store of named records that survives restarts: one SQLite database in the
// app's data folder, one table (record, key, value). Record names and keys are bound as data,
// so a name like "../x" is just a name; no file is ever made from it. Every save is committed
// before it returns.
class LocalStore {
public:
    // Opens (creating when needed) the database at `path`; throws LocalStoreError. A write
    // waits up to `busyTimeoutMs` for another holder of the file before it fails.
    static std::unique_ptr<LocalStore> open(const std::filesystem::path& path, int busyTimeoutMs = 1000);
    // The store's file in SDL's per-user data folder for this game.
    static std::filesystem::path defaultPath(const std::string& gameName);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // False (and traced) when the value could not be written.
    bool save(std::string_view record, std::string_view key, std::string_view value);
    // Nothing stored is not an error: nullopt.
    std::optional<std::string> load(std::string_view record, std::string_view key) const;
    bool remove(std::string_view record, std::string_view key);
    std::vector<std::string> keys(std::string_view record) const;

private:
    explicit LocalStore(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace torvane::app
