#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/ProjectScript.hpp"
#include "script/XmlScript.hpp"

namespace torvane {

class TorvaneEngine;

// The player's project holder: the package's assets description as the held document and the
// package's own program. The player never translates: every road that would translate the
// held document again (restart, a stop, a run from the stopped state) rebuilds the game from
// the package instead, through `rebuild`, after the engine has cleaned.
class PackageProgram final : public ProjectScript, private XmlScript::Host {
public:
    // Adds the on-screen controls, loads the assets and runs the program; `running` says
    // whether the game plays once its blocks have run.
    using Rebuild = std::function<void(bool running, std::function<void()> onComplete)>;

    PackageProgram(std::function<TorvaneEngine*()> engine, Rebuild rebuild);

    // Makes the description the held document (its nodes indexed by id) and keeps the program
    // text, which every rebuild runs again.
    void install(std::unique_ptr<pugi::xml_document> description, std::string programText);
    const std::string& programText() const { return programText_; }
    XmlScript& xmlScript() { return xmlScript_; }
    bool installed() const { return installed_; }

    void reload(bool running, std::function<void()> onComplete) override;
    std::optional<std::string> nodeXml(int id) const override;
    bool debug() const override { return false; }
    std::string projectGuid() const override;

private:
    int GetObjectId() override;
    void SetNodeGuid(pugi::xml_node node) override;
    std::string GetGuid() override;
    double GetObjectNumber(std::string_view id, std::string_view member) override;
    void SetObjectNumber(std::string_view id, std::string_view member, double value) override;
    void RemoveObject(std::string_view id) override;

    std::function<TorvaneEngine*()> engine_;
    Rebuild rebuild_;
    XmlScript xmlScript_;
    std::string programText_;
    bool installed_ = false;
};

}  // namespace torvane
