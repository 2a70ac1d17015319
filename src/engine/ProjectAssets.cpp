/*
 * Extracts the asset elements of a project into a separate XML document, and lists the files such
 * a document names. The schema decides which elements count as assets, while the list depends only
 * on attribute names and file extensions. Both jobs walk the tree with pugixml walkers, which
 * visit the descendants of the starting node but not that node itself.
 */
#include "engine/ProjectAssets.hpp"

#include <algorithm>

#include "engine/IntelliSenseUtils.hpp"
#include "engine/Utils.hpp"

namespace torvane {
namespace {

// Copies every asset element below `node` in document order, nested ones again inside their
// copied ancestors, without recursion.
void collectAssetElements(pugi::xml_node node, IntelliSenseUtils& schema, pugi::xml_node into)
{
    struct Walker : pugi::xml_tree_walker {
        IntelliSenseUtils& schema;
        pugi::xml_node into;
        Walker(IntelliSenseUtils& s, pugi::xml_node i) : schema(s), into(i) {}
        bool for_each(pugi::xml_node& element) override
        {
            if (element.type() == pugi::node_element &&
                IntelliSenseUtils::HasAssets(schema.GetCommand(element.name()))) {
                // This copies the whole subtree, and the walk then still enters the original's
                // children. The copies go into another document, so the walk never meets them.
                into.append_copy(element);
            }
            return true;
        }
    } walker(schema, into);
    node.traverse(walker);
}

void collectFiles(pugi::xml_node element, const std::vector<std::string>& leaveOut, std::vector<std::string>& files)
{
    for (const char* name : ProjectAssets::assetAttributes) {
        const std::string value = IntelliSenseUtils::ToLower(element.attribute(name).value());
        // The value is already lower-cased here, so entries in `leaveOut` must be lower case to
        // match. A missing attribute reads as empty text and is skipped.
        if (value.empty() || std::find(leaveOut.begin(), leaveOut.end(), value) != leaveOut.end() ||
            !ProjectAssets::IsAllowedFileExtention(value)) {
            continue;
        }
        files.push_back(value);
    }
}

}  // namespace

bool ProjectAssets::IsAllowedFileExtention(std::string_view fileName)
{
    // The extension must come back with its dot and in lower case to match the allowed list.
    const std::string ext = Utils::GetFileNameExt(fileName);
    return std::find(allowedExtensions.begin(), allowedExtensions.end(), ext) != allowedExtensions.end();
}

std::unique_ptr<pugi::xml_document> ProjectAssets::GetAssetsXml(pugi::xml_node projectRoot, IntelliSenseUtils& schema,
                                                                pugi::xml_node extra)
{
    // pugixml nodes are only handles into their document, so the caller must keep the returned
    // document for as long as it uses nodes from it.
    auto description = std::make_unique<pugi::xml_document>();
    pugi::xml_node root = description->append_child("Plintor");
    root.append_attribute("guid") = projectRoot.attribute("guid").value();
    collectAssetElements(projectRoot, schema, root);
    if (extra) {
        root.append_copy(extra);
    }
    return description;
}

std::vector<std::string> ProjectAssets::GetAssetFiles(pugi::xml_node descriptionRoot,
                                                      const std::vector<std::string>& leaveOut)
{
    std::vector<std::string> files;
    struct Walker : pugi::xml_tree_walker {
        const std::vector<std::string>& leaveOut;
        std::vector<std::string>& files;
        Walker(const std::vector<std::string>& l, std::vector<std::string>& f) : leaveOut(l), files(f) {}
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element) {
                collectFiles(node, leaveOut, files);
            }
            return true;
        }
    } walker(leaveOut, files);
    descriptionRoot.traverse(walker);
    // The walk left out the starting node, so its own attributes are collected here.
    collectFiles(descriptionRoot, leaveOut, files);
    // std::unique drops only neighbouring duplicates, so sorting must come first: b.png, a.jpg,
    // b.png becomes a.jpg, b.png, b.png and then a.jpg, b.png.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace torvane
