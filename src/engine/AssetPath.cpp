/*
 * Sorts asset addresses into remote and relative ones and maps relative names to paths or folder
 * kinds. It works on the text alone and never touches the disk; resolve checks a name before
 * joining it to the folder.
 */
#include "engine/AssetPath.hpp"

#include <string>

#include "engine/Utils.hpp"

namespace torvane {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

bool AssetPath::isRemote(std::string_view address)
{
    const std::string head = lower(address.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

bool AssetPath::isSafeRelative(std::string_view name)
{
    if (name.empty() || name.front() == '/') {
        return false;
    }
    // The explicit length 3 keeps the NUL in the set; without it the literal would end before that
    // character.
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        // Whole segments are compared, so "a..b/c.png" passes while "a/../c.png" is refused.
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> AssetPath::resolve(const std::filesystem::path& folder, std::string_view name)
{
    if (!isSafeRelative(name)) {
        return std::nullopt;
    }
    return folder / std::filesystem::path(lower(name)).lexically_normal();
}

std::optional<std::string_view> AssetPath::folderOf(std::string_view name)
{
    const std::string ext = Utils::GetFileNameExt(name);
    if (ext == ".jpg" || ext == ".png") {
        return "textures";
    }
    if (ext == ".mp3") {
        return "sounds";
    }
    if (ext == ".obj" || ext == ".3ds" || ext == ".md5mesh" || ext == ".md5anim" || ext == ".awd") {
        return "models";
    }
    return std::nullopt;
}

}  // namespace torvane
