/*
 * Runs a shell command through `popen` and gathers its output and exit status when it is awaited.
 * The constructor returns while the child still runs; `wait` does the reading and reaping, and the
 * destructor calls it, so leaving a scope can block until the child ends.
 */
#include "e2e/PlayerProcess.hpp"

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/raster/PictureCodec.hpp"

namespace torvane::e2e {

PlayerProcess::PlayerProcess(const std::string& command, const std::string& environment)
    : pipe_(popen(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + environment + " " + command + " 2>&1").c_str(),
                  "r"))
{
    // The status stays -1 here, so a failed start reads like a failed run.
    if (!pipe_) output_ = "popen failed";
}

PlayerProcess::~PlayerProcess() { wait(); }

int PlayerProcess::wait()
{
    if (!pipe_) return status_;
    // Reading to the end comes before `pclose`: a child facing a full, unread pipe would block and
    // never exit.
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe_)) output_.append(chunk, n);
    const int raw = pclose(pipe_);
    // Marks the child as reaped, so a second `wait` returns the stored status.
    pipe_ = nullptr;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
}

std::string PlayerProcess::pack(const std::filesystem::path& projectXml, const std::filesystem::path& out)
{
    std::filesystem::remove_all(out);
    PlayerProcess packer(std::string("'") + TORVANE_PACK + "' --strict '" + projectXml.string() + "' -o '" +
                         out.string() + "'");
    return packer.wait() == 0 ? std::string() : "packing failed: " + packer.output();
}

raster::Picture PlayerProcess::readPng(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? raster::Picture() : raster::PictureCodec::decodePng(bytes);
}

}  // namespace torvane::e2e
