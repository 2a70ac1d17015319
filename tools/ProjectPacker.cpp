#include "ProjectPacker.hpp"

#include <fstream>
#include <optional>

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "engine/AssetPath.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/LoopStage.hpp"
#include "engine/ProjectAssets.hpp"
#include "engine/ProjectAttributes.hpp"
#include "engine/ProjectPackage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/SteadyClock.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ClassTable.hpp"
#include "script/EngineTranslatorHost.hpp"
#include "script/Eval.hpp"
#include "script/ScriptParser.hpp"
#include "shell/PlayerServices.hpp"

namespace fs = std::filesystem;

namespace torvane {
namespace {

std::string lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// `relative` (lower-cased, safe) below `base`, each step matched without regard to case.
std::optional<fs::path> findIgnoringCase(const fs::path& base, const fs::path& relative)
{
    fs::path at = base;
    for (const fs::path& step : relative) {
        if (step == ".") {
            continue;
        }
        std::error_code ec;
        if (fs::exists(at / step, ec)) {
            at /= step;
            continue;
        }
        std::optional<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(at, ec)) {
            if (lower(entry.path().filename().string()) == step.string()) {
                found = entry.path();
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        at = *found;
    }
    std::error_code ec;
    return fs::is_regular_file(at, ec) ? std::optional(at) : std::nullopt;
}

void writeFile(const fs::path& path, const codec::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw ProjectPacker::Error("cannot write " + path.string());
    }
}

}  // namespace

ProjectPacker::Result ProjectPacker::pack(const fs::path& projectXml, const fs::path& outDir)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(projectXml.c_str());
    if (!parsed) {
        throw Error("cannot read " + projectXml.string() + ": " + parsed.description());
    }
    const pugi::xml_node root = document.document_element();
    try {
        ProjectAttributes::ValidateXml(root);
    } catch (const std::exception& error) {
        throw Error(projectXml.string() + ": " + error.what());
    }

    // A headless engine gives the translator its prototypes and numbers the document.
    app::SteadyClock clock;
    app::EventLoop loop(clock);
    LoopStage stage(loop);
    std::string engineError;
    // The player's own services, so the translator knows every object the player makes.
    EngineServices services = PlayerServices::make(loop, stage, nullptr, {0, 0, TorvaneEngine::OverlayWidth,
                                                                          TorvaneEngine::OverlayHeight});
    TorvaneEngine engine(stage, std::string(IntelliSense::SchemaClass()), {},
                         [&](const std::string& message, bool) { engineError = message; }, std::move(services));
    engine.OnContextCreated();
    if (!engine.startupFinished()) {
        throw Error("the engine did not start: " + engineError);
    }

    js::Heap heap;
    Eval eval(heap);
    codec::Bytes program;
    EngineTranslatorHost host(engine.objectTypes(), TorvaneEngine::table(), eval);
    ScriptParser parser(host, IntelliSense::intelliSense().schema());
    std::string text;
    try {
        engine.AddEngineAttributes(root);
        text = parser.ParseXML(root);
    } catch (const std::exception& error) {
        throw Error(std::string("translation failed: ") + error.what());
    }
    try {
        program = eval.compile(text);
    } catch (const std::exception& error) {
        throw Error(parser.ExplainCompileError(error.what()));
    }

    const auto assets = ProjectAssets::GetAssetsXml(root, engine.intelliSense());
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        throw Error("cannot make " + outDir.string() + ": " + ec.message());
    }
    writeFile(outDir / ProjectPackage::fileName, ProjectPackage::write(program, assets->document_element()));

    Result result;
    const fs::path projectDir = projectXml.has_parent_path() ? projectXml.parent_path() : fs::path(".");
    for (const std::string& name : ProjectAssets::GetAssetFiles(assets->document_element())) {
        if (AssetPath::isRemote(name)) {
            continue;
        }
        const auto folder = AssetPath::folderOf(name);
        const auto target = folder ? AssetPath::resolve(outDir / *folder, name) : std::nullopt;
        if (!target) {
            result.problems.push_back("refused asset name \"" + name + "\"");
            continue;
        }
        const fs::path relative = fs::path(name).lexically_normal();
        auto source = findIgnoringCase(projectDir / *folder, relative);
        if (!source) {
            source = findIgnoringCase(projectDir, relative);
        }
        if (!source) {
            result.problems.push_back("asset file not found: " + std::string(*folder) + "/" + name);
            continue;
        }
        fs::create_directories(target->parent_path(), ec);
        if (ec || !fs::copy_file(*source, *target, fs::copy_options::overwrite_existing, ec) || ec) {
            result.problems.push_back("cannot copy " + source->string() + " to " + target->string());
            continue;
        }
        result.copied.push_back(std::string(*folder) + "/" + relative.generic_string());
    }
    return result;
}

}  // namespace torvane
