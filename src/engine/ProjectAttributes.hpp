#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

namespace torvane {

class IntelliSenseUtils;

// The engine-wide id counter and guid maker, and the stamping of a project document before it
// is translated: ids in document order, guids on object nodes, element names in the schema's
// letter case. The same counter numbers project nodes and the objects made while a game runs.
class ProjectAttributes {
public:
    explicit ProjectAttributes(IntelliSenseUtils& schema);

    // Adds 1 and answers the new value.
    int GetObjectId() { return ++objectId_; }
    int GetCurObjectId() const { return objectId_; }
    // The start-up chain leaves the counter at 1.
    void resetObjectId(int value = 1) { objectId_ = value; }

    // 36 characters: 8-4-4-4-12 upper-case hexadecimal digits.
    static std::string GetGuid();

    // A new guid when the node has none (or an empty one) and its command makes an object.
    void SetNodeGuid(pugi::xml_node node);

    // Numbers the root 1 (with a reset) and every descendant in document order, except
    // `VertexList` and `Vertex`; guids on the root and on object nodes that have none. Throws
    // std::runtime_error "Error while adding engine attributes\n" + the reason.
    void AddEngineAttributes(pugi::xml_node root, bool resetCount = true);

    // A copy without `id` anywhere; with `debug` the copy keeps them.
    static std::unique_ptr<pugi::xml_document> RemoveEngineAttributes(pugi::xml_node root, bool debug = false);
    // The text of a copy whose root loses `id` and `category`, without "animation" and "comment"
    // elements (any case), whose other descendants lose `id` and `isCollapse`; with `debug`, the
    // text of an unchanged copy.
    static std::string RemoveDirtyAttributes(pugi::xml_node root, bool debug = false);

    // Throws std::runtime_error "XML is not valid!" for no root and
    // "XML root element should be \"Plintor\"" for another root name.
    static void ValidateXml(pugi::xml_node root);

    // Restarts the generated-name counters, then advances each element name's counter once per
    // element of that name in the document, so new names do not repeat existing ones.
    static void ResetCounters(pugi::xml_node root);

private:
    void stamp(pugi::xml_node root, bool resetCount);

    IntelliSenseUtils& schema_;
    int objectId_ = 1;
};

}  // namespace torvane
