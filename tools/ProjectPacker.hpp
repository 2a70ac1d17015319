#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// A project document to a playable game folder, through the engine's own stamping, translator,
// compiler and package writer: OUT_DIR/bin.dat and the asset files it names, copied into
// "textures", "models" and "sounds" under their lower-cased names, with the pictures each .awd
// model names beside it.
class ProjectPacker {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Options {
        bool strict = false;  // findings keep the package from being written, as problems do
    };

    struct Result {
        std::vector<std::string> copied;    // "textures/a.png", in the package's order
        std::vector<std::string> problems;  // asset files that could not be copied
        // Authoring mistakes, "FILE:LINE: Element \"name\": what is wrong", in document order.
        std::vector<std::string> findings;
        bool written = false;  // bin.dat was written: no problems, and no findings when strict
    };

    // Throws Error when the document cannot be read, validated, translated or compiled, or the
    // package cannot be written. Asset files are looked up below the project's folder, in the
    // folder of their kind first, by name without regard to case. Whenever bin.dat is not
    // written, none is left in OUT_DIR, also not one from an earlier run.
    static Result pack(const std::filesystem::path& projectXml, const std::filesystem::path& outDir, Options options);
    static Result pack(const std::filesystem::path& projectXml, const std::filesystem::path& outDir)
    {
        return pack(projectXml, outDir, Options());
    }

private:
    // Copies one asset under the folder of its kind; the source found, or nullopt (a problem
    // is recorded).
    static std::optional<std::filesystem::path> copyAsset(const std::filesystem::path& projectDir,
                                                          const std::filesystem::path& outDir, std::string_view folder,
                                                          const std::string& name, Result& result);
    static void copyModelFiles(const std::filesystem::path& projectDir, const std::filesystem::path& outDir,
                               const std::string& name, const std::filesystem::path& source, Result& result);
};

}  // namespace torvane
