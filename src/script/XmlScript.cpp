/*
 * Keeps an editable project as a pugixml document, with an index from id to node, a list of
 * whole-document versions for undo, and the script last translated from it. Setting a document or
 * moving through the versions replaces the tree, rebuilds the index and makes node handles held
 * elsewhere invalid. The calls that add, move or delete nodes edit the tree in place and record
 * nothing, so a caller runs AddHistory after them to get a step that can be undone. OptimizeCopy
 * joins rows of copied cubes into single ones, in the tree and in the host's objects alike, and
 * records the result itself.
 */
#include "script/XmlScript.hpp"

#include "platform/js/Conversions.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace torvane {

namespace {

std::unique_ptr<pugi::xml_document> Copy(const pugi::xml_document& source)
{
    auto copy = std::make_unique<pugi::xml_document>();
    copy->reset(source);
    return copy;
}

std::string ToText(const pugi::xml_document& document)
{
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return text.str();
}

// Attributes are compared pairwise in order, so the same set in another order counts as a change.
bool SameNode(pugi::xml_node a, pugi::xml_node b)
{
    if (a.type() != b.type() || std::string_view(a.name()) != b.name() || std::string_view(a.value()) != b.value())
        return false;
    pugi::xml_attribute attributeA = a.first_attribute();
    pugi::xml_attribute attributeB = b.first_attribute();
    for (; attributeA && attributeB;
         attributeA = attributeA.next_attribute(), attributeB = attributeB.next_attribute()) {
        if (std::string_view(attributeA.name()) != attributeB.name() ||
            std::string_view(attributeA.value()) != attributeB.value())
            return false;
    }
    return !attributeA && !attributeB;
}

// The node after `at` in document order below `root`, and how many levels it rose to get
// there (-1: down to a first child); an empty node past the last.
struct Step {
    pugi::xml_node node;
    int rise;
};

Step NextBelow(pugi::xml_node at, pugi::xml_node root)
{
    if (at.first_child()) return {at.first_child(), -1};
    int rise = 0;
    for (; at != root; at = at.parent(), ++rise) {
        if (at.next_sibling()) return {at.next_sibling(), rise};
    }
    return {{}, rise};
}

// Both trees walked in step, without recursion: the same nodes in the same shape.
bool SameTree(pugi::xml_node a, pugi::xml_node b)
{
    // The rise tells shapes apart where the sequence of nodes is the same: from b to c it is 1
    // when a holds only b and c follows a, but 0 when a holds both.
    for (pugi::xml_node x = a, y = b;;) {
        if (!SameNode(x, y)) return false;
        const Step nextX = NextBelow(x, a);
        const Step nextY = NextBelow(y, b);
        if (nextX.rise != nextY.rise || bool(nextX.node) != bool(nextY.node)) return false;
        if (!nextX.node) return true;
        x = nextX.node;
        y = nextY.node;
    }
}

// pugixml gives an empty text for a missing attribute, so absent and empty count alike.
bool HasValue(pugi::xml_node node, const char* name) { return *node.attribute(name).value() != '\0'; }

// Sets an attribute in place, so the node keeps its attribute order.
void SetAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) attribute = node.append_attribute(name);
    attribute.set_value(value.c_str());
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The size and UV scale that grow when a copy joins a row in that direction.
struct MergeAxis {
    const char* size;
    const char* uvScale;
};

std::optional<MergeAxis> AxisOf(std::string_view direction)
{
    if (direction == "left" || direction == "right") return MergeAxis{"width", "scaleU"};
    if (direction == "up" || direction == "down") return MergeAxis{"height", "scaleV"};
    if (direction == "front" || direction == "back") return MergeAxis{"depth", "scaleU"};
    return std::nullopt;
}

constexpr std::array<const char*, 3> kPosition{"x", "y", "z"};

}  // namespace

// Between the first MergeInto and EndRun the head's position in the host is a sum over "count"
// cubes, the head included, and not a place.
struct XmlScript::CopyRun {
    pugi::xml_node head;
    std::string headId;
    std::string direction;  // set by the first copy that joins
    int count = 1;
};

XmlScript::XmlScript(Host& host, std::unique_ptr<Translator> translator)
    : host_(host), translator_(std::move(translator)), document_(std::make_unique<pugi::xml_document>())
{}

// A null document stands for an empty project. Earlier versions are kept, so loading another
// project can be undone. The index has to be rebuilt because its entries point into the tree just
// destroyed.
void XmlScript::SetXml(std::unique_ptr<pugi::xml_document> document)
{
    document_ = document ? std::move(document) : std::make_unique<pugi::xml_document>();
    oldXml_.reset();
    script_.clear();
    AddHistory();
    InitNodeList();
}

// Parses into a document of its own, so a bad text throws before the current project is touched.
void XmlScript::SetXml(std::string_view text)
{
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = document->load_buffer(text.data(), text.size());
    if (!result) throw std::runtime_error("Error while reading the project: " + std::string(result.description()));
    SetXml(std::move(document));
}

std::string XmlScript::xmlString() const { return ToText(*document_); }

std::unique_ptr<pugi::xml_document> XmlScript::cloneXml() const { return Copy(*document_); }

std::string XmlScript::guid() const { return translator_ ? translator_->guid() : std::string(); }

// Traversal visits only what lies below its start, hence the separate call for the root. Of
// several nodes with one id, the last in document order stays in the index.
void XmlScript::InitNodeList()
{
    nodeList_.clear();
    pugi::xml_node root = xml();
    if (!root) return;
    struct Walker : pugi::xml_tree_walker {
        std::unordered_map<std::string, pugi::xml_node>& map;
        explicit Walker(std::unordered_map<std::string, pugi::xml_node>& m) : map(m) {}
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element && HasValue(node, "id")) map[node.attribute("id").value()] = node;
            return true;
        }
    } walker(nodeList_);
    walker.for_each(root);
    root.traverse(walker);
}

pugi::xml_node XmlScript::GetNodeById(std::string_view id) const
{
    auto found = nodeList_.find(std::string(id));
    return found != nodeList_.end() ? found->second : pugi::xml_node();
}

// The stored script and text are replaced only after ParseXML has returned, so they remain a
// matching pair if it throws.
std::string XmlScript::GetScript(bool force)
{
    std::string text = xmlString();
    if (!force && oldXml_ && *oldXml_ == text) return script_;
    if (!translator_) throw std::runtime_error("Error while translating the project: no translator");
    std::string program = translator_->ParseXML(xml());
    script_ = std::move(program);
    oldXml_ = std::move(text);
    return script_;
}

// Ids already present are kept, even when another node has the same one; the index then points to
// the node stamped last. The top node's guid is left to the host, while descendants get one only
// where it is missing.
void XmlScript::StampIds(pugi::xml_node node)
{
    if (!HasValue(node, "id")) SetAttribute(node, "id", std::to_string(host_.GetObjectId()));
    host_.SetNodeGuid(node);
    nodeList_[node.attribute("id").value()] = node;

    struct Walker : pugi::xml_tree_walker {
        XmlScript& holder;
        explicit Walker(XmlScript& h) : holder(h) {}
        bool for_each(pugi::xml_node& descendant) override
        {
            if (descendant.type() != pugi::node_element) return true;
            if (!HasValue(descendant, "id")) SetAttribute(descendant, "id", std::to_string(holder.host_.GetObjectId()));
            if (!HasValue(descendant, "guid")) SetAttribute(descendant, "guid", holder.host_.GetGuid());
            holder.nodeList_[descendant.attribute("id").value()] = descendant;
            return true;
        }
    } walker(*this);
    node.traverse(walker);
}

// pugixml moves nodes only within one document, so a node from another is copied: the original
// stays where it was and the returned handle is the one to go on with. An "after" that is no child
// of the parent means append. A copy made without assigning ids is not in the index until
// InitNodeList runs.
pugi::xml_node XmlScript::AddXmlChild(pugi::xml_node node, pugi::xml_node parent, pugi::xml_node after,
                                      AssignIds assignIds)
{
    if (!node) return {};
    if (!parent) parent = xml();
    if (!parent) return {};
    const bool ours = node.root() == document_->root();
    pugi::xml_node inserted;
    if (after && after.parent() == parent)
        inserted = ours ? parent.insert_move_after(node, after) : parent.insert_copy_after(node, after);
    else
        inserted = ours ? parent.append_move(node) : parent.append_copy(node);
    if (inserted && assignIds == AssignIds::Yes) StampIds(inserted);
    return inserted;
}

// The index counts element children other than the node itself. With children a, b, c, moving a to
// 1 counts b as 0 and stops at c, giving b, a, c. A negative index or one past the end appends.
bool XmlScript::MoveXmlChild(pugi::xml_node node, pugi::xml_node newParent, int index)
{
    if (!node || !node.parent()) return false;
    if (!newParent) return static_cast<bool>(xml().append_move(node));
    pugi::xml_node before;
    int position = 0;
    for (pugi::xml_node child : newParent.children()) {
        if (child == node || child.type() != pugi::node_element) continue;
        if (position++ == index) {
            before = child;
            break;
        }
    }
    return static_cast<bool>(before ? newParent.insert_move_before(node, before) : newParent.append_move(node));
}

void XmlScript::Forget(pugi::xml_node node)
{
    // Another node may hold the same id; its entry stays.
    auto entry = nodeList_.find(node.attribute("id").value());
    if (entry != nodeList_.end() && entry->second == node) nodeList_.erase(entry);
}

void XmlScript::ForgetSubtree(pugi::xml_node node)
{
    Forget(node);
    struct Walker : pugi::xml_tree_walker {
        XmlScript& holder;
        explicit Walker(XmlScript& h) : holder(h) {}
        bool for_each(pugi::xml_node& descendant) override
        {
            holder.Forget(descendant);
            return true;
        }
    } walker(*this);
    node.traverse(walker);
}

// Removes just this node: its children go to the end of the parent in their order, so x holding a
// and b, followed by y, leaves y, a, b. The children keep their index entries.
bool XmlScript::DeleteXmlNode(pugi::xml_node node)
{
    pugi::xml_node parent = node.parent();
    if (!node || !parent) return false;
    Forget(node);
    while (pugi::xml_node child = node.first_child()) parent.append_move(child);
    parent.remove_child(node);
    return true;
}

const pugi::xml_document* XmlScript::LastXml() const
{
    return historyPos_ >= 0 ? history_[static_cast<std::size_t>(historyPos_)].get() : nullptr;
}

bool XmlScript::IsChanged() const
{
    const pugi::xml_document* last = LastXml();
    return !last || !SameTree(*last, *document_);
}

void XmlScript::ClearHistory()
{
    history_.clear();
    historyPos_ = -1;
}

// An unchanged document adds nothing and so keeps the versions Redo needs. Otherwise those past
// the position go: with five versions and the position at index 2, indices 3 and 4 are dropped and
// the new version takes 3. A failure is logged, not thrown.
void XmlScript::AddHistory()
{
    try {
        if (!IsChanged()) return;
        history_.erase(history_.begin() + (historyPos_ + 1), history_.end());
        history_.push_back(Copy(*document_));
        // Dropping the oldest version shifts all the indices, so the position is set from the size
        // afterwards.
        if (history_.size() > static_cast<std::size_t>(MAX_HISTORY_LENGTH)) history_.erase(history_.begin());
        historyPos_ = static_cast<int>(history_.size()) - 1;
    } catch (const std::exception& error) {
        spdlog::warn("project history: {}", error.what());
    }
}

// The position must lie within the history. The version is copied so that later edits leave it as
// it was; changes not yet recorded by AddHistory go with the replaced document.
void XmlScript::MoveToVersion(int position)
{
    historyPos_ = position;
    document_ = Copy(*history_[static_cast<std::size_t>(position)]);
    InitNodeList();
}

bool XmlScript::Undo()
{
    if (historyPos_ <= 0) return false;
    MoveToVersion(historyPos_ - 1);
    return true;
}

bool XmlScript::Redo()
{
    if (historyPos_ >= historyLength() - 1) return false;
    MoveToVersion(historyPos_ + 1);
    return true;
}

std::string XmlScript::PrevXml() const
{
    if (historyPos_ <= 0) return {};
    return ToText(*history_[static_cast<std::size_t>(historyPos_ - 1)]);
}

void XmlScript::OptimizeCopy()
{
    if (xml()) MergeCopies(xml());
    AddHistory();
}

void XmlScript::MergeCopies(pugi::xml_node top)
{
    // Containers wait on a list rather than the stack; each row of cubes lies within one
    // container, so the order in which containers are merged changes nothing.
    std::vector<pugi::xml_node> pending{top};
    while (!pending.empty()) {
        const pugi::xml_node container = pending.back();
        pending.pop_back();
        const std::size_t inner = pending.size();
        MergeRows(container, pending);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(inner), pending.end());
    }
}

// The first cube is the head whatever its copyDir says, and later copies join while they run the
// same way; left and right count as different. For plain, left, left, up, up the first three
// merge, the fourth heads a new row and the fifth joins it. An element other than a cube ends the
// row; comments and text do not.
void XmlScript::MergeRows(pugi::xml_node container, std::vector<pugi::xml_node>& inner)
{
    std::optional<CopyRun> run;
    for (pugi::xml_node child = container.first_child(); child;) {
        // Fetched first, because MergeInto may remove the child.
        const pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element) {
            child = next;
            continue;
        }
        if (Lower(child.name()) == "cube") {
            const std::string direction = Lower(child.attribute("copyDir").value());
            if (!run) {
                run = CopyRun{child, child.attribute("id").value(), {}, 1};
            } else if (!AxisOf(direction)) {
                // Not a copy: passed over, the row goes on.
            } else if (run->direction.empty() || run->direction == direction) {
                run->direction = direction;
                MergeInto(*run, child);
            } else {
                EndRun(*run);
                run = CopyRun{child, child.attribute("id").value(), {}, 1};
            }
        } else {
            if (run) {
                EndRun(*run);
                run.reset();
            }
            if (child.first_child()) inner.push_back(child);
        }
        child = next;
    }
    if (run) EndRun(*run);
}

// Needs a direction that AxisOf knows, which MergeRows sees to. Cubes at x 0, 2 and 4 with width 2
// and scaleU 1 leave an x of 6 and a width of 6, while scaleU goes 1, 4, 6; EndRun then makes x 6
// / 3 = 2.
void XmlScript::MergeInto(CopyRun& run, pugi::xml_node copy)
{
    const std::string copyId = copy.attribute("id").value();
    ++run.count;
    for (const char* member : kPosition)
        host_.SetObjectNumber(run.headId, member,
                              host_.GetObjectNumber(run.headId, member) + host_.GetObjectNumber(copyId, member));

    const MergeAxis axis = *AxisOf(run.direction);
    const double size = host_.GetObjectNumber(run.headId, axis.size) + host_.GetObjectNumber(copyId, axis.size);
    // One more for the seam between head and first copy: a row of n cubes of scale 1 gets 2n.
    const double uvScale = host_.GetObjectNumber(run.headId, axis.uvScale) +
                           host_.GetObjectNumber(copyId, axis.uvScale) + 1 + (run.count == 2 ? 1 : 0);
    host_.SetObjectNumber(run.headId, axis.size, size);
    host_.SetObjectNumber(run.headId, axis.uvScale, uvScale);
    SetAttribute(run.head, axis.size, js::numberToString(size));
    SetAttribute(run.head, axis.uvScale, js::numberToString(uvScale));

    // The host object may go only after the last reading of its numbers. The index entries go
    // before the nodes, since removal frees them and would leave dead handles behind.
    host_.RemoveObject(copyId);
    ForgetSubtree(copy);
    copy.parent().remove_child(copy);
}

// Runs for a lone cube too: divided by 1, its host position is simply written to the attributes.
// Without copyDir, a later pass no longer takes the head for a copy to be merged.
void XmlScript::EndRun(CopyRun& run)
{
    for (const char* member : kPosition) {
        const double mean = host_.GetObjectNumber(run.headId, member) / run.count;
        host_.SetObjectNumber(run.headId, member, mean);
        SetAttribute(run.head, member, js::numberToString(mean));
    }
    run.head.remove_attribute("copyDir");
}

}  // namespace torvane
