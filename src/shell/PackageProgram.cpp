/*
 * Keeps a package's description document and program text for the engine, and answers script
 * lookups by passing them on to it. The engine comes from a callback asked whenever one is needed,
 * because the shell builds this object before the engine exists; while there is none, reads give
 * neutral values and writes do nothing. A reload goes out through the rebuild callback with the
 * completion handed along.
 */
#include "shell/PackageProgram.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"

namespace torvane {
namespace {

// The whole text must be one decimal int: "12" gives 12, while an empty text, "12a", " 12" and
// values past the int range give none.
std::optional<int> idOf(std::string_view text)
{
    int id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

PackageProgram::PackageProgram(std::function<TorvaneEngine*()> engine, Rebuild rebuild)
    : engine_(std::move(engine)), rebuild_(std::move(rebuild)), xmlScript_(*this, nullptr)
{}

void PackageProgram::install(std::unique_ptr<pugi::xml_document> description, std::string programText)
{
    xmlScript_.SetXml(std::move(description));
    programText_ = std::move(programText);
    installed_ = true;
}

void PackageProgram::reload(bool running, std::function<void()> onComplete)
{
    if (rebuild_) {
        rebuild_(running, std::move(onComplete));
    }
}

std::optional<std::string> PackageProgram::nodeXml(int id) const
{
    const pugi::xml_node node = xmlScript_.GetNodeById(std::to_string(id));
    if (!node) {
        return std::nullopt;
    }
    return Utils::RemoveXmlChildsStr(node);
}

std::string PackageProgram::projectGuid() const
{
    // The flag is checked first, so before install the answer is an empty string; a missing
    // attribute gives the same.
    return installed_ ? std::string(xmlScript_.xml().attribute("guid").value()) : std::string();
}

int PackageProgram::GetObjectId()
{
    TorvaneEngine* engine = engine_();
    return engine ? engine->GetObjectId() : 0;
}

void PackageProgram::SetNodeGuid(pugi::xml_node node)
{
    if (TorvaneEngine* engine = engine_()) {
        engine->SetNodeGuid(node);
    }
}

std::string PackageProgram::GetGuid() { return ProjectAttributes::GetGuid(); }

double PackageProgram::GetObjectNumber(std::string_view id, std::string_view member)
{
    TorvaneEngine* engine = engine_();
    const auto number = idOf(id);
    GameObjectPtr object = engine && number ? engine->GetModelById(*number) : nullptr;
    // NaN covers a missing engine, a malformed id, no such object and an absent property, which
    // keeps these cases apart from a real 0.
    return object && object->hasProperty(member) ? object->getNumber(member) : NAN;
}

void PackageProgram::SetObjectNumber(std::string_view id, std::string_view member, double value)
{
    TorvaneEngine* engine = engine_();
    const auto number = idOf(id);
    if (GameObjectPtr object = engine && number ? engine->GetModelById(*number) : nullptr) {
        object->setNumber(member, value);
    }
}

void PackageProgram::RemoveObject(std::string_view id)
{
    TorvaneEngine* engine = engine_();
    if (const auto number = idOf(id); engine && number) {
        engine->RemoveObject(*number);
    }
}

}  // namespace torvane
