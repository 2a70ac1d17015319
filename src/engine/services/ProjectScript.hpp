#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace torvane {

// The project holder, translator and compiler as the play states need them.
class ProjectScript {
public:
    virtual ~ProjectScript() = default;
    // Translates the held document again, loads its assets and runs the new script.
    virtual void reload(bool running, std::function<void()> onComplete) = 0;
    // XML text of the project node with `id`, without its children.
    virtual std::optional<std::string> nodeXml(int id) const = 0;
    // Attributes of the project node with `id`; none when there is no such node.
    virtual std::optional<std::map<std::string, std::string>> nodeAttributes(int /*id*/) const { return std::nullopt; }
    virtual bool debug() const = 0;
    virtual std::string projectGuid() const = 0;
};

}  // namespace torvane
