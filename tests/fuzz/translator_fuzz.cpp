// The translator on a project document, as torvane-pack runs it: the document read, checked,
// numbered by the engine and translated; the program it makes is compiled (never run). Any
// input is either translated or refused with an error; nothing else escapes, nothing crashes.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "engine/IntelliSense.hpp"
#include "engine/LoopStage.hpp"
#include "engine/ProjectAttributes.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/EngineTranslatorHost.hpp"
#include "script/Eval.hpp"
#include "script/ScriptParser.hpp"
#include "shell/PlayerServices.hpp"

using namespace torvane;

namespace {

// A headless engine, as the packer makes one: it gives the translator its object prototypes.
struct Translator {
    app::ManualClock clock;
    app::EventLoop loop{clock};
    LoopStage stage{loop};
    js::Heap heap;
    Eval eval{heap};
    std::unique_ptr<TorvaneEngine> engine;

    Translator()
    {
        engine = std::make_unique<TorvaneEngine>(
            stage, std::string(IntelliSense::SchemaClass()), [] {}, [](const std::string&, bool) {},
            PlayerServices::make(loop, stage, nullptr,
                                 {0, 0, TorvaneEngine::OverlayWidth, TorvaneEngine::OverlayHeight}));
        engine->OnContextCreated();
        if (!engine->startupFinished()) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Translator* t = new Translator;
    pugi::xml_document document;
    if (!document.load_buffer(data, size)) return 0;
    const pugi::xml_node root = document.document_element();
    // Deeper documents are refused before anything walks them, as the packer does.
    if (!root || Utils::XmlDepth(root) > Utils::kMaxXmlDepth) return 0;
    try {
        ProjectAttributes::ValidateXml(root);
    } catch (const std::exception&) {
        return 0;
    }
    std::string program;
    try {
        t->engine->AddEngineAttributes(root);
        EngineTranslatorHost host(t->engine->objectTypes(), TorvaneEngine::table(), t->eval);
        ScriptParser parser(host, IntelliSense::intelliSense().schema());
        program = parser.ParseXML(root);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        t->eval.checkSyntax(program);
    } catch (const js::ScriptError&) {
    }
    return 0;
}
