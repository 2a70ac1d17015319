// Reading bin.dat against the least any reader must do with the same bytes: the player's read
// (inflate, AMF3, program header and digest check, assets XML) of the packed marbles sample,
// against a bare inflate plus a pugixml parse of the same assets text. Limit: 1.3 times.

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
#include "script/EvalBytecode.hpp"

namespace {

using namespace torvane;

struct Package {
    codec::Bytes bytes;
    std::string assetsText;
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
        return p;
    }();
    return package;
}

void PlayerReadsPackage(benchmark::State& state)
{
    const Package& p = marbles();
    for (auto _ : state) {
        ProjectPackage read = ProjectPackage::read(p.bytes);
        benchmark::DoNotOptimize(EvalBytecode::unwrap(read.data).size());
        benchmark::DoNotOptimize(read.assets.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}
BENCHMARK(PlayerReadsPackage);

void BareInflateAndXmlParse(benchmark::State& state)
{
    const Package& p = marbles();
    for (auto _ : state) {
        const codec::Bytes inflated = codec::Zlib::inflate(p.bytes);
        benchmark::DoNotOptimize(inflated.data());
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(p.assetsText.data(), p.assetsText.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}
BENCHMARK(BareInflateAndXmlParse);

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
    for (auto _ : state) benchmark::DoNotOptimize(codec::Digest::xxh128(codec::ByteView(data).subspan(EvalBytecode::headerSize)).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (data.size() - EvalBytecode::headerSize)));
}
BENCHMARK(PartProgramDigest);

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
    return torvane::bench::runWithRatios(argc, argv, {{"PlayerReadsPackage", "BareInflateAndXmlParse", 1.3}});
}
