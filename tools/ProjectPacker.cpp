/*
 * Turns a project document into a package file and copies the assets it names beside it. pack()
 * parses and validates the document, translates it with the help of an engine that has no screen,
 * checks it for authoring mistakes, test-compiles the program, copies the assets and writes the
 * package last. What stops the work throws ProjectPacker::Error, while asset problems and findings
 * gather in the Result and decide at the end whether the package is written. The copying helpers
 * read below the project's folder and write below the output folder.
 */
#include "ProjectPacker.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "engine/AssetPath.hpp"
#include "ProjectChecker.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/IntelliSenseUtils.hpp"
#include "engine/LoopStage.hpp"
#include "engine/ProjectAssets.hpp"
#include "engine/ProjectAttributes.hpp"
#include "engine/ProjectPackage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "platform/scene3d/import/AwdReader.hpp"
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
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
        // behaviour is undefined.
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
        // An exact match wins and saves listing the folder. Otherwise `wood.png` can still find
        // `Wood.PNG`.
        if (fs::exists(at / step, ec)) {
            at /= step;
            continue;
        }
        std::optional<fs::path> found;
        // If the folder cannot be opened, the iterator starts at its end, so the step counts as
        // not found. Between two names that differ only in case, the folder's own order decides.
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
    // A folder with the right name is not an asset, so only a regular file is returned.
    return fs::is_regular_file(at, ec) ? std::optional(at) : std::nullopt;
}

void writeFile(const fs::path& path, const codec::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test brings out errors that appear only when the buffer is flushed. A
    // half-written file is removed so that it cannot pass for a package.
    out.close();
    if (!out) {
        std::error_code ec;
        fs::remove(path, ec);
        throw ProjectPacker::Error("cannot write " + path.string());
    }
}

}  // namespace

namespace {

std::string readProject(const fs::path& projectXml)
{
    std::error_code ec;
    if (fs::is_directory(projectXml, ec)) {
        throw ProjectPacker::Error(projectXml.string() + " is a folder; give the project document in it (" +
                                   (projectXml / "project.xml").string() + ")");
    }
    if (!fs::exists(projectXml, ec)) {
        throw ProjectPacker::Error("cannot read " + projectXml.string() + ": no such file");
    }
    // Binary mode keeps the bytes as they are on disk, so the parser's offsets and the counted
    // lines refer to the same text.
    std::ifstream in(projectXml, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        throw ProjectPacker::Error("cannot read " + projectXml.string());
    }
    return text;
}

std::string at(const fs::path& projectXml, std::string_view source, std::ptrdiff_t offset)
{
    // Gives the form `project.xml:12:5`, with 0:0 when the offset is unknown.
    const auto [line, column] = ProjectChecker::lineAndColumn(source, offset);
    return projectXml.string() + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

// A return without an exception does not yet mean success: the caller must look at `written`,
// which stays false when problems, or findings in strict mode, hold the package back.
ProjectPacker::Result ProjectPacker::pack(const fs::path& projectXml, const fs::path& outDir, Options options)
{
    // A package from an earlier run must not outlive a failed one.
    std::error_code ec;
    fs::remove(outDir / ProjectPackage::fileName, ec);

    const std::string text = readProject(projectXml);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        throw Error(at(projectXml, text, parsed.offset) + ": XML error: " + parsed.description());
    }
    const pugi::xml_node root = document.document_element();
    // Tested before the tree is translated and checked, because ProjectChecker goes down it by
    // recursion, one call per level.
    if (Utils::XmlDepth(root) > Utils::kMaxXmlDepth) {
        throw Error(projectXml.string() + ": the project nests more than " + std::to_string(Utils::kMaxXmlDepth) +
                    " levels");
    }
    try {
        ProjectAttributes::ValidateXml(root);
    } catch (const std::exception& error) {
        throw Error((root ? at(projectXml, text, root.offset_debug()) : projectXml.string()) + ": " + error.what());
    }

    // A headless engine gives the translator its prototypes and numbers the document.
    app::SteadyClock clock;
    app::EventLoop loop(clock);
    LoopStage stage(loop);
    // Declared before the engine, whose error callback writes to it by reference. The engine is
    // then destroyed first.
    std::string engineError;
    // The player's own services, so the translator knows every object the player makes.
    EngineServices services =
        PlayerServices::make(loop, stage, nullptr, {0, 0, TorvaneEngine::OverlayWidth, TorvaneEngine::OverlayHeight});
    TorvaneEngine engine(
        stage, std::string(IntelliSense::SchemaClass()), {},
        [&](const std::string& message, bool) { engineError = message; }, std::move(services));
    engine.OnContextCreated();
    // A startup failure arrives through the callback and not as an exception, so it has to be
    // asked for here.
    if (!engine.startupFinished()) {
        throw Error("the engine did not start: " + engineError);
    }

    Result result;
    js::Heap heap;
    Eval eval(heap);
    codec::Bytes program;
    EngineTranslatorHost host(engine.objectTypes(), TorvaneEngine::table(), eval);
    ScriptParser parser(host, IntelliSense::intelliSense().schema());
    std::string programText;
    try {
        // The engine's attributes go in before ParseXML reads the tree. The checker meets them too
        // and skips those listed in kEngineAttributes.
        engine.AddEngineAttributes(root);
        programText = parser.ParseXML(root);
        IntelliSenseUtils schema(IntelliSense::intelliSense().schema());
        // Comes after ParseXML, since parser.values() answers for the names the parser has met
        // while translating.
        ProjectChecker checker(schema, parser.values(), host);
        for (const ProjectChecker::Finding& finding : checker.check(root, text)) {
            result.findings.push_back(projectXml.string() + ":" + std::to_string(finding.line) + ": " + finding.text);
        }
    } catch (const std::exception& error) {
        throw Error(std::string("translation failed: ") + error.what());
    }
    // Compiled here only to refuse a program that does not compile, naming the block that does
    // not; the package carries the text, which the player compiles itself.
    try {
        eval.compile(programText);
    } catch (const std::exception& error) {
        throw Error(parser.ExplainCompileError(error.what()));
    }
    program = eval.GetBytes();

    const auto assets = ProjectAssets::GetAssetsXml(root, engine.intelliSense());
    // Made only now, so a project that fails to parse, translate or compile does not leave a new
    // output folder behind.
    fs::create_directories(outDir, ec);
    if (ec) {
        throw Error("cannot make " + outDir.string() + ": " + ec.message());
    }

    // A bare `project.xml` has an empty parent path, which is replaced by the current folder.
    const fs::path projectDir = projectXml.has_parent_path() ? projectXml.parent_path() : fs::path(".");
    for (const std::string& name : ProjectAssets::GetAssetFiles(assets->document_element())) {
        if (AssetPath::isRemote(name)) {
            continue;
        }
        const auto folder = AssetPath::folderOf(name);
        if (!folder) {
            result.problems.push_back("refused asset name \"" + name + "\"");
            // The loop goes on after a problem, so one run reports the trouble with all assets.
            continue;
        }
        const auto source = copyAsset(projectDir, outDir, *folder, name, result);
        // A model can name pictures that the project document does not mention, so it is read from
        // where it was found.
        if (source && lower(Utils::GetFileNameExt(name)) == ".awd") {
            copyModelFiles(projectDir, outDir, name, *source, result);
        }
    }
    // Assets copied so far stay in the output folder. Writing the package after this test means
    // that its presence shows that no asset problem was recorded.
    if (!result.problems.empty() || (options.strict && !result.findings.empty())) {
        return result;
    }
    writeFile(outDir / ProjectPackage::fileName, ProjectPackage::write(program, assets->document_element()));
    result.written = true;
    return result;
}

// Returns the path of the source, not of the copy, so that a model can be read from it. An empty
// result means the reason is already in the problems.
std::optional<fs::path> ProjectPacker::copyAsset(const fs::path& projectDir, const fs::path& outDir,
                                                 std::string_view folder, const std::string& name, Result& result)
{
    const auto target = AssetPath::resolve(outDir / folder, name);
    if (!target) {
        result.problems.push_back("refused asset name \"" + name + "\"");
        return std::nullopt;
    }
    // Normalising turns `./wood.png` into `wood.png`. The name must arrive in lower case, because
    // findIgnoringCase lowers only the names it reads from the folder.
    const fs::path relative = fs::path(name).lexically_normal();
    auto source = findIgnoringCase(projectDir / folder, relative);
    if (!source) {
        // The project's own folder is the second choice, so a file in the asset folder wins over
        // one of the same name beside the document.
        source = findIgnoringCase(projectDir, relative);
    }
    if (!source) {
        result.problems.push_back("asset file not found: " + std::string(folder) + "/" + name + " (looked in " +
                                  (projectDir / folder).string() + " and " + projectDir.string() + ")");
        return std::nullopt;
    }
    const std::string copied = std::string(folder) + "/" + relative.generic_string();
    const auto record = [&] {
        // Several materials or models may use the same picture, which is then listed once.
        if (std::find(result.copied.begin(), result.copied.end(), copied) == result.copied.end()) {
            result.copied.push_back(copied);
        }
    };
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    // Packed into its own folder, a file already stands where it goes.
    if (fs::equivalent(*source, *target, ec)) {
        // copy_file reports an error when source and target are the same file, so this case is
        // only recorded.
        record();
        return source;
    }
    // The comparison above can set an error when the target does not exist yet, which is normal
    // for a first run and must not count against the copy.
    ec.clear();
    if (ec || !fs::copy_file(*source, *target, fs::copy_options::overwrite_existing, ec) || ec) {
        result.problems.push_back("cannot copy " + source->string() + " to " + target->string());
        return std::nullopt;
    }
    record();
    return source;
}

void ProjectPacker::copyModelFiles(const fs::path& projectDir, const fs::path& outDir, const std::string& name,
                                   const fs::path& source, Result& result)
{
    // The pictures a model names beside it load from its own folder, as the player looks for them.
    std::ifstream in(source, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<scene3d::AwdModel::TextureFile> files;
    try {
        files = scene3d::AwdReader::read(bytes).textureFiles;
    } catch (const std::exception& error) {
        // The model file itself is already copied by now, but the recorded problem keeps the
        // package from being written.
        result.problems.push_back("model " + name + " does not read: " + error.what());
        return;
    }
    const std::string modelFolder = fs::path(name).parent_path().generic_string();
    for (const auto& file : files) {
        // For the model `cars/red.awd`, a picture `Paint.PNG` becomes `cars/paint.png` below the
        // models folder. Without a model folder no slash is put in front, which would make the
        // path absolute.
        const std::string relative = modelFolder.empty() ? file.path : modelFolder + "/" + file.path;
        // The returned path is not needed: a picture that is missing or refused is already noted
        // in the result.
        copyAsset(projectDir, outDir, "models", lower(relative), result);
    }
}

}  // namespace torvane
