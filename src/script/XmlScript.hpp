#pragma once

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvane {

// Holds the project document (the command tree under `Plintor`) for the engine: a map from node
// id to node, the translation of the document cached against the text it was made from, node
// insertion with fresh ids and guids, and an undo history of document versions for edit mode.
class XmlScript {
public:
    static constexpr int MAX_HISTORY_LENGTH = 20;

    // What the holder needs of the engine.
    class Host {
    public:
        virtual ~Host() = default;
        // The next id of the engine-wide counter.
        virtual int GetObjectId() = 0;
        // Gives the node a guid when it is an object command's node and has none.
        virtual void SetNodeGuid(pugi::xml_node node) = 0;
        // A fresh guid of any node.
        virtual std::string GetGuid() = 0;
        // The live object registered under a node id, for merging copied cubes. A missing object
        // or member reads as NaN.
        virtual double GetObjectNumber(std::string_view id, std::string_view member) = 0;
        virtual void SetObjectNumber(std::string_view id, std::string_view member, double value) = 0;
        virtual void RemoveObject(std::string_view id) = 0;
    };

    // The translator (`ScriptParser`), which the holder owns and calls on demand.
    class Translator {
    public:
        virtual ~Translator() = default;
        // Throws on a translation error; the message carries the failing nodes.
        virtual std::string ParseXML(pugi::xml_node root, bool isFullScript = true) = 0;
        virtual std::string guid() const = 0;
    };

    enum class AssignIds { No, Yes };

    // `translator` may be null until a translator exists; `GetScript` then throws.
    XmlScript(Host& host, std::unique_ptr<Translator> translator);

    XmlScript(const XmlScript&) = delete;
    XmlScript& operator=(const XmlScript&) = delete;

    // Stores the document, forgets the cached translation, records a history version and
    // rebuilds the node map.
    void SetXml(std::unique_ptr<pugi::xml_document> document);
    // Parses the text first; throws std::runtime_error when it is not XML.
    void SetXml(std::string_view text);
    // The root element (null before a document is set).
    pugi::xml_node xml() const { return document_->document_element(); }
    std::string xmlString() const;
    std::unique_ptr<pugi::xml_document> cloneXml() const;
    std::string guid() const;

    // Rebuilds the node map from the root and every descendant in document order; a later node
    // with an id an earlier one has takes its place.
    void InitNodeList();
    // The node under `id`, or a null node.
    pugi::xml_node GetNodeById(std::string_view id) const;
    const std::unordered_map<std::string, pugi::xml_node>& nodeList() const { return nodeList_; }

    // The cached translation while the document's text is the one it was made from and `force`
    // is false; otherwise a new translation, which becomes the cache. A translation error
    // propagates and leaves the cache as it was.
    std::string GetScript(bool force = false);

    // Inserts `node` (copied when it belongs to another document) as the last child of `parent`
    // (the root when null) or right after `after`. With ids assigned, the node gets the next
    // engine id when it has none and a guid when it is an object node, and every descendant
    // without id or guid gets one; all enter the node map. Returns the inserted node.
    pugi::xml_node AddXmlChild(pugi::xml_node node, pugi::xml_node parent = {}, pugi::xml_node after = {},
                               AssignIds assignIds = AssignIds::Yes);
    // Moves the node to the end of the root (no `newParent`), or before `newParent`'s element
    // child at `index`, or to the end of `newParent` when it has no such child. False when the
    // node has no parent or cannot go there (into itself).
    bool MoveXmlChild(pugi::xml_node node, pugi::xml_node newParent = {}, int index = 0);
    // Removes the node and appends its children to the end of its parent's children; only the
    // node's own id leaves the node map. False when the node has no parent.
    bool DeleteXmlNode(pugi::xml_node node);

    // The current history version, or null when the history is empty.
    const pugi::xml_document* LastXml() const;
    // The document differs, node for node, from `LastXml()`.
    bool IsChanged() const;
    void ClearHistory();
    // When the document changed: drops the versions after the current one, appends a copy of the
    // document, keeps at most MAX_HISTORY_LENGTH versions, and makes the copy current.
    void AddHistory();
    bool Undo();
    bool Redo();
    // The text of the version before the current one; empty at the first version.
    std::string PrevXml() const;
    int historyPos() const { return historyPos_; }
    int historyLength() const { return static_cast<int>(history_.size()); }

    // Merges each row of copied cubes (nodes carrying `copyDir`) into its head cube, then records
    // a history version.
    void OptimizeCopy();

private:
    struct CopyRun;

    void MoveToVersion(int position);
    void StampIds(pugi::xml_node node);
    void Forget(pugi::xml_node node);
    void ForgetSubtree(pugi::xml_node node);
    void MergeCopies(pugi::xml_node top);
    // Merges the rows among `container`'s children; adds the other children that have children
    // of their own to `inner`.
    void MergeRows(pugi::xml_node container, std::vector<pugi::xml_node>& inner);
    void MergeInto(CopyRun& run, pugi::xml_node copy);
    void EndRun(CopyRun& run);

    Host& host_;
    std::unique_ptr<Translator> translator_;
    std::unique_ptr<pugi::xml_document> document_;
    std::unordered_map<std::string, pugi::xml_node> nodeList_;

    std::string script_;
    std::optional<std::string> oldXml_;  // the text `script_` was made from; none when no cache

    std::vector<std::unique_ptr<pugi::xml_document>> history_;  // oldest first
    int historyPos_ = -1;
};

}  // namespace torvane
