// Reading bin.dat against the least any reader must do with the same bytes, for generated
// games of 100, 500, 2000 and 5000 objects: the player's read (inflate, AMF3, the program's
// header and digest check, assets XML) against bare zlib inflating into a buffer of the known
// size plus a pugixml parse of the same assets text. Limit: 1.15 times at every size. Packing
// (translate, compile, write) is timed per object too, to show it grows linearly.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "ProjectPacker.hpp"
#include "RatioReport.hpp"
#include "e2e/GeneratedGame.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/codec/Amf3.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/codec/Zlib.hpp"
#include "script/EvalBytecode.hpp"

namespace {

using namespace torvane;
namespace fs = std::filesystem;

struct Package {
    codec::Bytes bytes;
    std::size_t inflatedSize = 0;
    std::string assetsText;
};

fs::path projectOf(int objects)
{
    e2e::GeneratedGame::Size size;
    size.cubes = objects;
    size.sameSize = false;
    return e2e::GeneratedGame::write(fs::temp_directory_path() / ("torvane-bench-package-" + std::to_string(objects)),
                                     size);
}

const Package& packageOf(int objects)
{
    static std::map<int, Package> packages;
    if (auto found = packages.find(objects); found != packages.end()) return found->second;
    const fs::path out = fs::temp_directory_path() / ("torvane-bench-package-out-" + std::to_string(objects));
    fs::remove_all(out);
    ProjectPacker::pack(projectOf(objects), out);
    std::ifstream in(out / ProjectPackage::fileName, std::ios::binary);
    Package p;
    p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    p.inflatedSize = codec::Zlib::inflate(p.bytes).size();
    const ProjectPackage read = ProjectPackage::read(p.bytes);
    std::ostringstream text;
    read.assets->save(text, "", pugi::format_raw);
    p.assetsText = text.str();
    return packages[objects] = std::move(p);
}

void PlayerReadsPackage(benchmark::State& state)
{
    const Package& p = packageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProjectPackage read = ProjectPackage::read(p.bytes);
        benchmark::DoNotOptimize(EvalBytecode::unwrap(read.data).size());
        benchmark::DoNotOptimize(read.assets.get());
    }
    state.counters["package_bytes"] = static_cast<double>(p.bytes.size());
    state.counters["inflated_bytes"] = static_cast<double>(p.inflatedSize);
}

void BareInflateAndXmlParse(benchmark::State& state)
{
    const Package& p = packageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Bytef[]> inflated(new Bytef[p.inflatedSize]);
        uLongf size = static_cast<uLongf>(p.inflatedSize);
        if (uncompress(inflated.get(), &size, p.bytes.data(), static_cast<uLong>(p.bytes.size())) != Z_OK) {
            state.SkipWithError("zlib refused the package");
            break;
        }
        benchmark::DoNotOptimize(inflated.get());
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(p.assetsText.data(), p.assetsText.size()));
    }
}

// Packing a project: the engine's translator, the compiler and the package writer.
void PackProject(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const fs::path project = projectOf(objects);
    const fs::path out = fs::temp_directory_path() / ("torvane-bench-pack-" + std::to_string(objects));
    for (auto _ : state) ProjectPacker::pack(project, out);
    state.counters["s_per_object"] = benchmark::Counter(
        static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ReadPerObject(benchmark::State& state)
{
    const Package& p = packageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ProjectPackage::read(p.bytes).assets.get());
    state.counters["s_per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr int kSizes[] = {100, 500, 2000, 5000};

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int n : kSizes) b->Arg(n);
}

BENCHMARK(PlayerReadsPackage)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareInflateAndXmlParse)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadPerObject)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(PackProject)->Apply(sizes)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<bench::Ratio> ratios;
    for (const int n : kSizes) {
        ratios.push_back({"PlayerReadsPackage/" + std::to_string(n), "BareInflateAndXmlParse/" + std::to_string(n), 1.15});
    }
    return bench::runWithRatios(argc, argv, ratios);
}
