#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace torvane {

// Where an asset address leads. Assets on disk are found by their lower-cased names relative to
// the folder of their kind; a name that could leave that folder ("..", an absolute path, a
// backslash, a drive or scheme colon, NUL) is refused. Absolute addresses are used only when
// they are http or https.
class AssetPath {
public:
    static bool isRemote(std::string_view address);
    static bool isSafeRelative(std::string_view name);
    // `folder` / the lower-cased name, or nullopt when the name is refused.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& folder, std::string_view name);
    // "textures", "models" or "sounds" by the name's extension; nullopt for any other.
    static std::optional<std::string_view> folderOf(std::string_view name);
};

}  // namespace torvane
