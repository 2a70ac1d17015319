#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::app {

// A game file that may not be read; the message names the file and says why.
class GameFileError : public std::runtime_error {
public:
    enum class Reason { Missing, Outside, NotRegular, TooLarge, Unreadable };
    GameFileError(Reason reason, const std::string& what) : std::runtime_error(what), reason(reason) {}
    Reason reason;
};

// What a game reads from its folder (the package, pictures, models, sounds, videos) comes from
// outside: a name may be a link to a device or to a file elsewhere, a FIFO that never ends, or
// a file too large to hold. Only regular files that lie inside the folder once every link is
// resolved are read, and only up to a size cap.
class GameFile {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = std::uintmax_t{512} << 20;

    // The file's own path with every link resolved; throws GameFileError when it is missing,
    // leads outside `folder`, is no regular file or holds more than `maxBytes`. `relative` is a
    // name already checked to hold no ".." step and no root.
    static std::filesystem::path resolve(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                         std::uintmax_t maxBytes = kDefaultMaxBytes);
    // The file's bytes, on the same terms; a file that grows past the cap while it is read is
    // refused too.
    static std::vector<std::uint8_t> read(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                          std::uintmax_t maxBytes = kDefaultMaxBytes);
};

}  // namespace torvane::app
