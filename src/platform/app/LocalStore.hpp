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
// before it returns. A damaged database file (found on opening, or by a save) is moved aside
// under a dated name, with a warning, and a new one is made, so later saves land again.
class LocalStore {
public:
    // Opens (creating when needed) the database at `path`; throws LocalStoreError. A write
    // waits up to `busyTimeoutMs` for another holder of the file before it fails.
    static std::unique_ptr<LocalStore> open(const std::filesystem::path& path, int busyTimeoutMs = 1000);
    // The store's file in SDL's per-user data folder for the game whose project guid this is.
    // A guid that is not of the 8-4-4-4-12 hexadecimal form never becomes a folder name: such
    // games share the folder "player".
    static std::filesystem::path defaultPath(const std::string& projectGuid);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // False (and traced) when the value could not be written.
    bool save(std::string_view record, std::string_view key, std::string_view value);
    // Nothing stored is not an error: nullopt.
    std::optional<std::string> load(std::string_view record, std::string_view key) const;
    bool remove(std::string_view record, std::string_view key);
    std::vector<std::string> keys(std::string_view record) const;

    // Where the damaged file at `path` is moved: beside it, the name followed by ".damaged-"
    // and the local date and time (YYYYMMDD-HHMMSS), and a number when that name is taken.
    static std::filesystem::path asideName(const std::filesystem::path& path);

private:
    LocalStore(sqlite3* db, std::filesystem::path path, int busyTimeoutMs)
        : db_(db), path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs)
    {}
    // Moves the damaged file aside and opens a new one in its place.
    bool repair();

    sqlite3* db_;
    std::filesystem::path path_;
    int busyTimeoutMs_;
};

}  // namespace torvane::app
