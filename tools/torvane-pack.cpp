// torvane-pack PROJECT.xml -o OUT_DIR: a project document to a game folder the player plays.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ProjectPacker.hpp"
#include "platform/app/Log.hpp"

namespace {

constexpr const char* kUsage = "usage: torvane-pack PROJECT.xml -o OUT_DIR";

}  // namespace

int main(int argc, char** argv)
{
    torvane::app::Log::setup();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string project;
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::puts(kUsage);
            return 0;
        }
        if (args[i] == "-o" && i + 1 < args.size() && out.empty()) {
            out = args[++i];
        } else if (!args[i].starts_with("-") && project.empty()) {
            project = args[i];
        } else {
            std::fprintf(stderr, "torvane-pack: unexpected argument %s\n%s\n", std::string(args[i]).c_str(), kUsage);
            return 2;
        }
    }
    if (project.empty() || out.empty()) {
        std::fprintf(stderr, "torvane-pack: %s is missing\n%s\n", project.empty() ? "PROJECT.xml" : "-o OUT_DIR", kUsage);
        return 2;
    }
    try {
        const auto result = torvane::ProjectPacker::pack(project, out);
        for (const std::string& file : result.copied) std::printf("copied %s\n", file.c_str());
        for (const std::string& problem : result.problems) std::fprintf(stderr, "torvane-pack: %s\n", problem.c_str());
        std::printf("wrote %s\n", (std::filesystem::path(out) / "bin.dat").string().c_str());
        return result.problems.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "torvane-pack: %s\n", error.what());
        return 1;
    }
}
