// Reading bin.dat against the least any reader must do with the same bytes, for generated
// games of 100, 500, 2000 and 5000 objects: the player's read (inflate, AMF3, program header
// and digest check, the program text compiled, assets XML) against bare zlib inflating into a
// buffer of the known size, a bare Duktape compile of the same program text and a pugixml parse
// of the same assets text. Limit: 1.15 times at every size. Packing (translate, compile, write)
// and the read are also given per object, to show both grow linearly.

#include <benchmark/benchmark.h>
#include <duktape.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ProjectPacker.hpp"
#include "RatioReport.hpp"
#include "e2e/GeneratedGame.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/codec/Amf3.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "script/Eval.hpp"
#include "script/PackageScript.hpp"

namespace {

using namespace torvane;
namespace fs = std::filesystem;

struct Package {
    codec::Bytes bytes;
    std::size_t inflatedSize = 0;
    std::string assetsText;
    std::string programText;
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
    p.programText = std::string(PackageScript::unwrap(read.data));
    return packages[objects] = std::move(p);
}

void PlayerReadsPackage(benchmark::State& state)
{
    const Package& p = packageOf(static_cast<int>(state.range(0)));
    js::Heap heap;
    for (auto _ : state) {
        ProjectPackage read = ProjectPackage::read(p.bytes);
        Eval eval(heap);  // a fresh cache: the text is compiled every time
        benchmark::DoNotOptimize(eval.LoadProgram(read.data).size());
        benchmark::DoNotOptimize(read.assets.get());
    }
    state.counters["package_bytes"] = static_cast<double>(p.bytes.size());
    state.counters["s_per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BareInflateCompileAndXmlParse(benchmark::State& state)
{
    const Package& p = packageOf(static_cast<int>(state.range(0)));
    duk_context* ctx = duk_create_heap_default();
    for (auto _ : state) {
        std::unique_ptr<Bytef[]> inflated(new Bytef[p.inflatedSize]);
        uLongf size = static_cast<uLongf>(p.inflatedSize);
        if (uncompress(inflated.get(), &size, p.bytes.data(), static_cast<uLong>(p.bytes.size())) != Z_OK) {
            state.SkipWithError("zlib refused the package");
            break;
        }
        benchmark::DoNotOptimize(inflated.get());
        duk_push_lstring(ctx, p.programText.data(), p.programText.size());
        duk_push_string(ctx, "program");
        benchmark::DoNotOptimize(duk_pcompile(ctx, 0));
        duk_pop(ctx);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(p.assetsText.data(), p.assetsText.size()));
    }
    duk_destroy_heap(ctx);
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

// The parts of the player's read at 500 objects, to show where its time goes (reported only).
void PartInflate(benchmark::State& state)
{
    const Package& p = packageOf(500);
    for (auto _ : state) benchmark::DoNotOptimize(codec::Zlib::inflateRaw(p.bytes).data());
}

void PartRead(benchmark::State& state)
{
    const Package& p = packageOf(500);
    for (auto _ : state) benchmark::DoNotOptimize(ProjectPackage::read(p.bytes).assets.get());
}

void PartProgramCompile(benchmark::State& state)
{
    const Package& p = packageOf(500);
    js::Heap heap;
    for (auto _ : state) benchmark::DoNotOptimize(heap.compile(p.programText, "program").isObject());
}

constexpr int kSizes[] = {100, 500, 2000, 5000};

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int n : kSizes) b->Arg(n);
}

BENCHMARK(PlayerReadsPackage)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareInflateCompileAndXmlParse)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(PackProject)->Apply(sizes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PartInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(PartProgramCompile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<bench::Ratio> ratios;
    for (const int n : kSizes) {
        ratios.push_back(
            {"PlayerReadsPackage/" + std::to_string(n), "BareInflateCompileAndXmlParse/" + std::to_string(n), 1.15});
    }
    return bench::runWithRatios(argc, argv, ratios);
}
