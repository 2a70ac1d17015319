/*
 * Turns a name within a game's folder into the real path of a regular file, and loads that file's
 * bytes under a size cap. read() goes through resolve() first, then opens the path and repeats the
 * type and size checks on the open descriptor, since the file may have changed in between.
 * Refusals are thrown as GameFileError with a reason and the name as the caller gave it, not the
 * resolved path.
 */
#include "platform/app/GameFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace torvane::app {

namespace fs = std::filesystem;

namespace {

// Compares whole path steps, not characters: /games/ab is not inside /games/a. The folder itself
// does not count, as a step must remain after it. Both paths must already be canonical.
bool inside(const fs::path& folder, const fs::path& file)
{
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return f == folder.end() && p != file.end();
}

std::string tooLarge(const std::string& name, std::uintmax_t maxBytes)
{
    return name + " is larger than the " + std::to_string(maxBytes) + " bytes a game file may hold";
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

fs::path GameFile::resolve(const fs::path& folder, const fs::path& relative, std::uintmax_t maxBytes)
{
    const std::string name = relative.generic_string();
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    // A failed folder lookup leaves ec set, so the one test below covers both lookups.
    const fs::path real = ec ? fs::path() : fs::canonical(base / relative, ec);
    if (ec) throw GameFileError(GameFileError::Reason::Missing, "File not found " + name);
    if (!inside(base, real))
        throw GameFileError(GameFileError::Reason::Outside, name + " leads outside the game folder");
    if (!fs::is_regular_file(fs::status(real, ec)) || ec)
        throw GameFileError(GameFileError::Reason::NotRegular, name + " is not a regular file");
    const std::uintmax_t size = fs::file_size(real, ec);
    if (ec) throw GameFileError(GameFileError::Reason::Missing, "File not found " + name);
    if (size > maxBytes) throw GameFileError(GameFileError::Reason::TooLarge, tooLarge(name, maxBytes));
    return real;
}

std::vector<std::uint8_t> GameFile::read(const fs::path& folder, const fs::path& relative, std::uintmax_t maxBytes)
{
    const std::string name = relative.generic_string();
    const fs::path real = resolve(folder, relative, maxBytes);
    // Not blocking: should the name have become a FIFO since it was resolved, opening it does
    // not wait for a writer, and the check below refuses it.
    const Descriptor file{::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0)
        throw GameFileError(GameFileError::Reason::Unreadable, "Cannot read " + name);
    if (!S_ISREG(status.st_mode))
        throw GameFileError(GameFileError::Reason::NotRegular, name + " is not a regular file");
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        throw GameFileError(GameFileError::Reason::TooLarge, tooLarge(name, maxBytes));

    // One byte more than the reported size, so a file of unchanged length reaches its end without
    // growing the buffer.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) throw GameFileError(GameFileError::Reason::TooLarge, tooLarge(name, maxBytes));
            // Growth stops at one byte past the cap: with a cap of 100, a file reported as 30 gets
            // 31, 62, then 101 bytes, and filling the last one proves it too large.
            bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw GameFileError(GameFileError::Reason::Unreadable, "Cannot read " + name);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) throw GameFileError(GameFileError::Reason::TooLarge, tooLarge(name, maxBytes));
    bytes.resize(got);
    return bytes;
}

}  // namespace torvane::app
