// Reading bin.dat against the least any reader must do with the same bytes: the player's read
// (inflate, AMF3, program header and digest check, the program text compiled, assets XML) of
// the packed marbles sample, against a bare inflate, a bare Duktape compile of the same program
// text and a pugixml parse of the same assets text. Limit: 1.3 times.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "ProjectPacker.hpp"
#include "RatioReport.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/codec/Amf3.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "script/Eval.hpp"
#include "script/PackageScript.hpp"

#include <duktape.h>

namespace {

using namespace torvane;

struct Package {
    codec::Bytes bytes;
    std::string assetsText;
    std::string programText;
};

const Package& marbles()
{
    static const Package package = [] {
        const auto out = std::filesystem::temp_directory_path() / "torvane-bench-package";
        std::filesystem::remove_all(out);
        ProjectPacker::pack(std::filesystem::path(TORVANE_EXAMPLES) / "marbles" / "project.xml", out);
        std::ifstream in(out / ProjectPackage::fileName, std::ios::binary);
        Package p;
        p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const ProjectPackage read = ProjectPackage::read(p.bytes);
        std::ostringstream text;
        read.assets->save(text, "", pugi::format_raw);
        p.assetsText = text.str();
        p.programText = std::string(PackageScript::unwrap(read.data));
        return p;
    }();
    return package;
}

void PlayerReadsPackage(benchmark::State& state)
{
    const Package& p = marbles();
    js::Heap heap;
    for (auto _ : state) {
        ProjectPackage read = ProjectPackage::read(p.bytes);
        Eval eval(heap);  // a fresh cache: the text is compiled every time
        benchmark::DoNotOptimize(eval.LoadProgram(read.data).size());
        benchmark::DoNotOptimize(read.assets.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}
BENCHMARK(PlayerReadsPackage);

void BareInflateCompileAndXmlParse(benchmark::State& state)
{
    const Package& p = marbles();
    duk_context* ctx = duk_create_heap_default();
    for (auto _ : state) {
        const codec::Bytes inflated = codec::Zlib::inflate(p.bytes);
        benchmark::DoNotOptimize(inflated.data());
        duk_push_lstring(ctx, p.programText.data(), p.programText.size());
        duk_push_string(ctx, "program");
        benchmark::DoNotOptimize(duk_pcompile(ctx, 0));
        duk_pop(ctx);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(p.assetsText.data(), p.assetsText.size()));
    }
    duk_destroy_heap(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}
BENCHMARK(BareInflateCompileAndXmlParse);

// The parts of the player's read, one by one, to show where its time goes (reported only).
void PartInflate(benchmark::State& state)
{
    const Package& p = marbles();
    for (auto _ : state) benchmark::DoNotOptimize(codec::Zlib::inflate(p.bytes).data());
}
BENCHMARK(PartInflate);

void PartAmf3Decode(benchmark::State& state)
{
    const codec::Bytes content = codec::Zlib::inflate(marbles().bytes);
    for (auto _ : state) benchmark::DoNotOptimize(codec::Amf3::read(content).isObject());
}
BENCHMARK(PartAmf3Decode);

void PartProgramDigest(benchmark::State& state)
{
    const codec::Bytes data = ProjectPackage::read(marbles().bytes).data;
    for (auto _ : state) benchmark::DoNotOptimize(codec::Digest::xxh128(codec::ByteView(data).subspan(PackageScript::headerSize)).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (data.size() - PackageScript::headerSize)));
}
BENCHMARK(PartProgramDigest);

void PartProgramCompile(benchmark::State& state)
{
    const Package& p = marbles();
    js::Heap heap;
    for (auto _ : state) benchmark::DoNotOptimize(heap.compile(p.programText, "program").isObject());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.programText.size()));
}
BENCHMARK(PartProgramCompile);

void PartXmlParse(benchmark::State& state)
{
    const Package& p = marbles();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(p.assetsText.data(), p.assetsText.size()));
    }
}
BENCHMARK(PartXmlParse);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(argc, argv, {{"PlayerReadsPackage", "BareInflateCompileAndXmlParse", 1.3}});
}
