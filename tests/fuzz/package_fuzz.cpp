// The whole read of a package, as the player does it: inflate, AMF3, the members, the program's
// header and text compiled (never run), then the assets description installed as the held
// document and walked for its files and levels. Any input is either read or refused with an
// error; nothing else escapes, nothing crashes.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "engine/PackageError.hpp"
#include "engine/ProjectAssets.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/js/Heap.hpp"
#include "script/Eval.hpp"
#include "shell/PackageProgram.hpp"

using namespace torvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static js::Heap* heap = [] {
        js::HeapLimits limits;
        limits.memoryLimit = 256 * js::HeapLimits::MiB;
        return new js::Heap(limits);
    }();
    ProjectPackage package;
    try {
        package = ProjectPackage::read(codec::ByteView(data, size));
    } catch (const PackageError&) {
        return 0;
    }
    Eval eval(*heap);  // an empty cache for every input: its text is compiled
    std::string text;
    try {
        text = eval.LoadProgram(package.data);
    } catch (const std::runtime_error&) {
        // refused with its reason; the description is still walked below
    }
    const pugi::xml_node root = package.assets->document_element();
    ProjectAssets::GetAssetFiles(root);
    PackageProgram program([] { return nullptr; }, {});
    program.install(std::move(package.assets), std::move(text));
    program.projectGuid();
    for (pugi::xml_node level : program.xmlScript().xml().children("Level"))
        program.nodeXml(level.attribute("id").as_int());
    return 0;
}
