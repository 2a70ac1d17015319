/*
 * Prepares a project's XML for the engine and for saving: it stamps ids and guids onto elements,
 * strips working attributes from copies, checks the root and sets the name counters anew. Stamping
 * changes the given document in place, while both Remove methods work on a deep copy and leave it
 * alone. Elements are gathered into a list before they are changed, so renaming or removing them
 * cannot upset a walk in progress.
 */
#include "engine/ProjectAttributes.hpp"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/IntelliSenseUtils.hpp"
#include "engine/Utils.hpp"
#include "platform/codec/Guid.hpp"

namespace torvane {
namespace {

// Elements come in document order, parents before their children; `root` itself is not included,
// so callers handle it separately.
std::vector<pugi::xml_node> descendants(pugi::xml_node root)
{
    std::vector<pugi::xml_node> found;
    struct Walker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node>& found;
        explicit Walker(std::vector<pugi::xml_node>& f) : found(f) {}
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element) {
                found.push_back(node);
            }
            return true;
        }
    } walker(found);
    root.traverse(walker);
    return found;
}

void setAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        attribute = node.append_attribute(name);
    }
    attribute.set_value(value.c_str());
}

std::unique_ptr<pugi::xml_document> copyOf(pugi::xml_node root)
{
    auto copy = std::make_unique<pugi::xml_document>();
    copy->append_copy(root);
    return copy;
}

}  // namespace

ProjectAttributes::ProjectAttributes(IntelliSenseUtils& schema) : schema_(schema) {}

std::string ProjectAttributes::GetGuid() { return codec::Guid::create(); }

void ProjectAttributes::SetNodeGuid(pugi::xml_node node)
{
    // pugixml gives empty text, not null, for a missing attribute, so one test covers a missing
    // and an empty guid. An existing guid is kept.
    if (!node || node.attribute("guid").value()[0] != '\0') {
        return;
    }
    if (IntelliSenseUtils::IsObjectCommand(schema_.GetCommand(node.name()))) {
        setAttribute(node, "guid", GetGuid());
    }
}

void ProjectAttributes::AddEngineAttributes(pugi::xml_node root, bool resetCount)
{
    try {
        stamp(root, resetCount);
    } catch (const std::exception& error) {
        // A failure halfway leaves the changes made so far in the document; only the message is
        // wrapped.
        throw std::runtime_error(std::string("Error while adding engine attributes\n") + error.what());
    }
}

void ProjectAttributes::stamp(pugi::xml_node root, bool resetCount)
{
    if (!root) {
        throw std::runtime_error("there is no document");
    }
    // Taken before any renaming, so a renamed element keeps its place.
    const std::vector<pugi::xml_node> elements = descendants(root);
    if (resetCount) {
        // Without the reset, ids carry on from the previous call, so elements added later do not
        // repeat earlier numbers.
        objectId_ = 0;
    }
    // The root takes its number before its descendants, and it gets a guid even when it is no
    // object command.
    setAttribute(root, "id", std::to_string(GetObjectId()));
    if (root.attribute("guid").value()[0] == '\0') {
        setAttribute(root, "guid", GetGuid());
    }
    for (pugi::xml_node element : elements) {
        const std::string_view name = element.name();
        // These elements get neither id nor guid. The comparison is case-sensitive, and elements
        // nested in them are still visited through the list.
        if (name == "VertexList" || name == "Vertex") {
            continue;
        }
        const pugi::xml_node command = schema_.GetCommand(name);
        const char* schemaName = command.attribute("name").value();
        if (command && name != schemaName) {
            // The element takes the schema's spelling. `name` views the element's old text, so it
            // must not be read after this call.
            element.set_name(schemaName);
        }
        setAttribute(element, "id", std::to_string(GetObjectId()));
        // Comes after the renaming, so the command is looked up under the schema's spelling.
        SetNodeGuid(element);
    }
}

std::unique_ptr<pugi::xml_document> ProjectAttributes::RemoveEngineAttributes(pugi::xml_node root, bool debug)
{
    auto copy = copyOf(root);
    // In debug mode the copy keeps its ids; guids stay in either case.
    if (!debug) {
        pugi::xml_node copyRoot = copy->document_element();
        copyRoot.remove_attribute("id");
        for (pugi::xml_node element : descendants(copyRoot)) {
            element.remove_attribute("id");
        }
    }
    return copy;
}

std::string ProjectAttributes::RemoveDirtyAttributes(pugi::xml_node root, bool debug)
{
    auto copy = copyOf(root);
    pugi::xml_node copyRoot = copy->document_element();
    if (!debug && copyRoot) {
        copyRoot.remove_attribute("id");
        copyRoot.remove_attribute("category");
        std::vector<pugi::xml_node> dropped;
        for (pugi::xml_node element : descendants(copyRoot)) {
            const std::string name = IntelliSenseUtils::ToLower(element.name());
            if (name == "animation" || name == "comment") {
                dropped.push_back(element);
                // Elements inside a dropped one are still in the list and get handled in their
                // turn, which is why nothing is removed until the loop is over.
                continue;
            }
            element.remove_attribute("id");
            element.remove_attribute("isCollapse");
        }
        // An inner element comes after its outer one, so in reverse no removal meets a freed node.
        for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
            it->parent().remove_child(*it);
        }
    }
    std::ostringstream text;
    // Raw format adds no indentation or line breaks, and no XML declaration is written.
    copy->save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return text.str();
}

void ProjectAttributes::ValidateXml(pugi::xml_node root)
{
    if (!root) {
        throw std::runtime_error("XML is not valid!");
    }
    // The root's name is compared without regard to case, so "PLINTOR" passes too.
    if (IntelliSenseUtils::ToLower(root.name()) != "plintor") {
        throw std::runtime_error("XML root element should be \"Plintor\"");
    }
}

void ProjectAttributes::ResetCounters(pugi::xml_node root)
{
    // The reset happens even for a null root. After it, each element's name is counted once as
    // spelled, root first and then in document order, and the returned numbers are ignored.
    Utils::ResetCounter();
    if (!root) {
        return;
    }
    Utils::GetCounterInt(root.name());
    for (pugi::xml_node element : descendants(root)) {
        Utils::GetCounterInt(element.name());
    }
}

}  // namespace torvane
