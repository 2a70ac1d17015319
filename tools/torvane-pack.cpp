// torvane-pack PROJECT.xml -o OUT_DIR: a project document to a game folder the player plays.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "ProjectPacker.hpp"
#include "platform/app/Log.hpp"

namespace {

// Turns the command line into one project path, one output folder and the strict flag, passes them
// to ProjectPacker::pack and reports its Result. Copied files and the written path go to stdout;
// findings, problems and errors go to stderr. The exit status is 0 for a written package or help,
// 1 when packing fails and 2 for wrong arguments, which are rejected before packing starts.
constexpr const char* kUsage =
    "usage: torvane-pack [--strict] PROJECT.xml -o OUT_DIR\n"
    "  Checks the project document against the command schema, translates and compiles it, and\n"
    "  writes OUT_DIR/bin.dat with the pictures, models and sounds it names.\n"
    "  Each mistake found is one line FILE:LINE: Element \"name\": what is wrong.\n"
    "  --strict  mistakes found are errors: no bin.dat is written and the exit status is 1";

}  // namespace

int main(int argc, char** argv)
{
    torvane::app::Log::setup();
    // Packing traces only what went wrong, unless a level is asked for.
    if (!std::getenv("TORVANE_LOG")) spdlog::set_level(spdlog::level::warn);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string project;
    std::string out;
    torvane::ProjectPacker::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::puts(kUsage);
            return 0;
        }
        if (args[i] == "--strict") {
            // Without this flag findings are still printed, but the exit status stays 0 as long as
            // bin.dat was written.
            options.strict = true;
        } else if (args[i] == "-o" && i + 1 < args.size() && out.empty()) {
            // Takes the next word whatever it looks like, even one starting with a dash. A
            // trailing -o, or a second one after a folder is set, ends in the error branch.
            out = args[++i];
        } else if (!args[i].starts_with("-") && project.empty()) {
            project = args[i];
        } else {
            std::fprintf(stderr, "torvane-pack: unexpected argument %s\n%s\n", std::string(args[i]).c_str(), kUsage);
            return 2;
        }
    }
    if (project.empty() || out.empty()) {
        std::fprintf(stderr, "torvane-pack: %s is missing\n%s\n", project.empty() ? "PROJECT.xml" : "-o OUT_DIR",
                     kUsage);
        return 2;
    }
    try {
        const auto result = torvane::ProjectPacker::pack(project, out, options);
        for (const std::string& file : result.copied) std::printf("copied %s\n", file.c_str());
        for (const std::string& finding : result.findings) std::fprintf(stderr, "%s\n", finding.c_str());
        for (const std::string& problem : result.problems) std::fprintf(stderr, "torvane-pack: %s\n", problem.c_str());
        if (!result.written) {
            // Problems take precedence in the count: 2 problems and 5 findings print "2 problems".
            // With no problems, only strict findings can have stopped the package.
            std::fprintf(stderr, "torvane-pack: no bin.dat written: %zu %s\n",
                         result.problems.empty() ? result.findings.size() : result.problems.size(),
                         result.problems.empty() ? "mistakes found (--strict)" : "problems");
            return 1;
        }
        std::printf("wrote %s\n", (std::filesystem::path(out) / "bin.dat").string().c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "torvane-pack: %s\n", error.what());
        return 1;
    }
}
