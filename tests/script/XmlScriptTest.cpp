#include "script/XmlScript.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane {
namespace {

// The engine side: an id counter, guids, and live objects by node id.
class FakeHost : public XmlScript::Host {
public:
    int GetObjectId() override { return nextId++; }
    void SetNodeGuid(pugi::xml_node node) override
    {
        // IfMouse is not in the set, so a guid on such a node cannot come from here; it has to be
        // asked for through GetGuid. An existing guid is kept.
        if (objectCommands.count(node.name()) && !node.attribute("guid"))
            node.append_attribute("guid") = GetGuid().c_str();
    }
    std::string GetGuid() override { return "GUID-" + std::to_string(nextGuid++); }
    double GetObjectNumber(std::string_view id, std::string_view member) override
    {
        auto object = objects.find(std::string(id));
        // NAN stands for both an unknown object and an unknown member, so a missing number cannot
        // be mistaken for a real 0.
        if (object == objects.end()) return NAN;
        auto value = object->second.find(std::string(member));
        return value == object->second.end() ? NAN : value->second;
    }
    void SetObjectNumber(std::string_view id, std::string_view member, double value) override
    {
        // Writing creates the object and the member when absent, so a test need not list every
        // number the holder may store.
        objects[std::string(id)][std::string(member)] = value;
    }
    void RemoveObject(std::string_view id) override
    {
        // Recorded before the erase and even for an id with no stored numbers, so the list shows
        // exactly which removals were requested and in what order.
        removed.emplace_back(id);
        objects.erase(std::string(id));
    }

    int nextId = 100;
    int nextGuid = 1;
    std::set<std::string> objectCommands{"Cube"};
    // Keyed by node id, then by member name.
    std::map<std::string, std::map<std::string, double>> objects;
    std::vector<std::string> removed;
};

class FakeTranslator : public XmlScript::Translator {
public:
    // Holds references because the holder takes ownership of the translator; the test keeps
    // control through its own variables, which must outlive it.
    explicit FakeTranslator(int& calls, bool& fail) : calls_(calls), fail_(fail) {}
    std::string ParseXML(pugi::xml_node root, bool) override
    {
        // Counted before the possible throw, so failed attempts show up in the total too.
        ++calls_;
        if (fail_) throw std::runtime_error("bad node");
        // The run number tells a fresh program from a cached one, and the name shows which node
        // was handed over.
        return "program " + std::to_string(calls_) + " of " + root.name();
    }
    std::string guid() const override { return "TRANSLATION-GUID"; }

private:
    int& calls_;
    bool& fail_;
};

std::unique_ptr<pugi::xml_document> Parse(const std::string& text)
{
    auto document = std::make_unique<pugi::xml_document>();
    // A parse failure marks the test as failed but does not stop it; the text is printed to show
    // which document was bad.
    EXPECT_TRUE(document->load_string(text.c_str())) << text;
    return document;
}

std::string Project(int n)
{
    // PrevXml is compared with this string character by character, so its spacing and attribute
    // order must match the holder's serialised form.
    return "<Plintor id=\"1\"><Cube id=\"2\" width=\"" + std::to_string(n) + "\"/></Plintor>";
}

std::vector<std::string> ChildNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    // Nodes without a name attribute are listed by their tag, so two unnamed cubes both read
    // "Cube".
    for (pugi::xml_node child : node.children())
        names.emplace_back(child.attribute("name") ? child.attribute("name").value() : child.name());
    return names;
}

class XmlScriptTest : public ::testing::Test {
protected:
    // The host and both switches are declared before the holder, which refers to them: members are
    // built in this order and destroyed in reverse.
    FakeHost host;
    int translations = 0;
    bool failTranslation = false;
    XmlScript holder{host, std::make_unique<FakeTranslator>(translations, failTranslation)};
};

TEST_F(XmlScriptTest, HistoryKeepsTheLastTwentyVersions)
{
    // Of 25 documents the first five fall out, leaving 6 to 25 at positions 0 to 19. Nineteen
    // undos walk from 19 down to 0, and the twentieth has nowhere to go.
    for (int i = 1; i <= 25; ++i) holder.SetXml(Parse(Project(i)));
    EXPECT_EQ(holder.historyLength(), XmlScript::MAX_HISTORY_LENGTH);
    EXPECT_EQ(holder.historyPos(), 19);
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(holder.Undo()) << i;
    EXPECT_FALSE(holder.Undo());
    // The oldest kept version is the sixth document.
    EXPECT_STREQ(holder.xml().child("Cube").attribute("width").value(), "6");
    EXPECT_EQ(holder.PrevXml(), "");
}

TEST_F(XmlScriptTest, EqualDocumentAddsNoVersion)
{
    holder.SetXml(Parse(Project(1)));
    // The line breaks and indentation vanish in pugixml's default parsing, so this tree equals the
    // one already held.
    holder.SetXml(Parse("<Plintor id=\"1\">\n  <Cube id=\"2\" width=\"1\"/>\n</Plintor>"));
    EXPECT_EQ(holder.historyLength(), 1);
    // Attribute order is part of the document.
    holder.SetXml(Parse("<Plintor id=\"1\"><Cube width=\"1\" id=\"2\"/></Plintor>"));
    EXPECT_EQ(holder.historyLength(), 2);
}

TEST_F(XmlScriptTest, ChangeAfterUndoDropsTheLaterVersions)
{
    for (int i = 1; i <= 4; ++i) holder.SetXml(Parse(Project(i)));
    // Four versions sit at positions 0 to 3. Two undos lead to position 1, document 2, with
    // document 1 before it; the next change then replaces documents 3 and 4, leaving 1, 2, 9.
    ASSERT_TRUE(holder.Undo());
    ASSERT_TRUE(holder.Undo());
    EXPECT_EQ(holder.PrevXml(), Project(1));
    holder.SetXml(Parse(Project(9)));
    EXPECT_EQ(holder.historyLength(), 3);
    EXPECT_EQ(holder.historyPos(), 2);
    EXPECT_FALSE(holder.Redo());
    ASSERT_TRUE(holder.Undo());
    EXPECT_STREQ(holder.xml().child("Cube").attribute("width").value(), "2");
    ASSERT_TRUE(holder.Redo());
    EXPECT_STREQ(holder.xml().child("Cube").attribute("width").value(), "9");
}

TEST_F(XmlScriptTest, UndoRebuildsTheNodeMapAndLeavesTheHistoryVersionUntouched)
{
    holder.SetXml(Parse(Project(1)));
    holder.SetXml(Parse("<Plintor id=\"1\"><Sphere id=\"7\"/></Plintor>"));
    ASSERT_TRUE(holder.Undo());
    EXPECT_STREQ(holder.GetNodeById("2").name(), "Cube");
    EXPECT_FALSE(holder.GetNodeById("7"));
    // Editing the current document must not edit the kept version.
    holder.GetNodeById("2").attribute("width") = "50";
    EXPECT_TRUE(holder.IsChanged());
    // The round trip loads the version from history again. The edit to 50 was never recorded, so
    // the width must be back at 1.
    ASSERT_TRUE(holder.Redo());
    ASSERT_TRUE(holder.Undo());
    EXPECT_STREQ(holder.GetNodeById("2").attribute("width").value(), "1");
}

TEST_F(XmlScriptTest, ClearHistoryEmptiesIt)
{
    holder.SetXml(Parse(Project(1)));
    holder.ClearHistory();
    EXPECT_EQ(holder.LastXml(), nullptr);
    EXPECT_EQ(holder.historyPos(), -1);
    // With no kept version left to compare against, the document counts as changed.
    EXPECT_TRUE(holder.IsChanged());
    EXPECT_FALSE(holder.Undo());
    EXPECT_FALSE(holder.Redo());
}

TEST_F(XmlScriptTest, NodeMapHoldsEveryIdAndTheLaterDuplicateWins)
{
    holder.SetXml(
        Parse("<Plintor id=\"1\"><Cube id=\"2\"><IfMouse id=\"3\"/></Cube>"
              "<Level name=\"a\"><Cube id=\"3\" name=\"late\"/></Level><VertexList/></Plintor>"));
    const auto& map = holder.nodeList();
    // Level and VertexList carry no id and so are absent. Id 3 occurs twice and takes one entry,
    // pointing to the Cube because it comes after IfMouse in document order.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_STREQ(holder.GetNodeById("1").name(), "Plintor");
    EXPECT_STREQ(holder.GetNodeById("2").name(), "Cube");
    EXPECT_STREQ(holder.GetNodeById("3").attribute("name").value(), "late");
    EXPECT_FALSE(holder.GetNodeById("4"));
}

TEST_F(XmlScriptTest, GetScriptTranslatesOnlyWhenTheTextChanged)
{
    holder.SetXml(Parse(Project(1)));
    EXPECT_EQ(holder.GetScript(), "program 1 of Plintor");
    EXPECT_EQ(holder.GetScript(), "program 1 of Plintor");
    EXPECT_EQ(translations, 1);
    // Passing true forces a run although the text is the same.
    EXPECT_EQ(holder.GetScript(true), "program 2 of Plintor");
    // The edit bypasses the holder's own methods, so only a comparison of the text can reveal it.
    holder.xml().child("Cube").attribute("width") = "5";
    EXPECT_EQ(holder.GetScript(), "program 3 of Plintor");
    // Setting the document, even to the same text, forgets the translation.
    holder.SetXml(Parse(holder.xmlString()));
    EXPECT_EQ(holder.GetScript(), "program 4 of Plintor");
    EXPECT_EQ(holder.guid(), "TRANSLATION-GUID");
}

TEST_F(XmlScriptTest, FailedTranslationIsTriedAgainAndKeepsTheLastProgram)
{
    holder.SetXml(Parse(Project(1)));
    ASSERT_EQ(holder.GetScript(), "program 1 of Plintor");
    holder.xml().child("Cube").attribute("width") = "2";
    failTranslation = true;
    EXPECT_THROW(holder.GetScript(), std::runtime_error);
    // A failure must not be remembered as a result: the second call runs the translator again,
    // making one success plus two failures, 3 in all.
    EXPECT_THROW(holder.GetScript(), std::runtime_error);
    EXPECT_EQ(translations, 3);
    // Back to the text of the last success: its program is served without translating.
    holder.xml().child("Cube").attribute("width") = "1";
    // The translator is still set to throw, so getting a program here proves it was not called.
    EXPECT_EQ(holder.GetScript(), "program 1 of Plintor");
    EXPECT_EQ(translations, 3);
}

TEST(XmlScriptNoTranslatorTest, GetScriptWithoutTranslatorIsAnError)
{
    FakeHost host;
    // A null translator is accepted at construction and setting a document still works; only
    // asking for the program fails.
    XmlScript holder(host, nullptr);
    holder.SetXml(std::string_view("<Plintor/>"));
    EXPECT_THROW(holder.GetScript(), std::runtime_error);
    // An unclosed element is a parse error, which the text overload reports by throwing.
    EXPECT_THROW(holder.SetXml(std::string_view("<Plintor>")), std::runtime_error);
}

TEST_F(XmlScriptTest, AddXmlChildStampsIdsAndGuidsAndPlacesTheNode)
{
    holder.SetXml(Parse("<Plintor id=\"1\"><Cube id=\"2\" name=\"a\"/><Cube id=\"3\" name=\"b\"/></Plintor>"));
    const pugi::xml_node parent = holder.GetNodeById("2");
    const auto source = Parse("<Cube name=\"new\"><IfMouse><Impulse id=\"\"/></IfMouse></Cube>");

    // Ids are dealt out in document order: Cube 100, IfMouse 101, Impulse 102. The empty id on
    // Impulse counts as missing and is filled in.
    const pugi::xml_node added = holder.AddXmlChild(source->first_child(), parent);
    EXPECT_EQ(added.parent(), parent);
    EXPECT_EQ(parent.last_child(), added);
    EXPECT_STREQ(added.attribute("id").value(), "100");
    EXPECT_STREQ(added.attribute("guid").value(), "GUID-1");
    const pugi::xml_node event = added.child("IfMouse");
    EXPECT_STREQ(event.attribute("id").value(), "101");
    EXPECT_STREQ(event.attribute("guid").value(), "GUID-2");  // descendants get one whatever their command
    EXPECT_STREQ(event.child("Impulse").attribute("id").value(), "102");
    EXPECT_EQ(holder.GetNodeById("100"), added);
    EXPECT_EQ(holder.GetNodeById("102"), event.child("Impulse"));

    const pugi::xml_node first = holder.GetNodeById("2");
    // With an empty parent, the sibling argument decides the place: right after it, under the
    // root. The same source node serves twice because the holder inserts a copy.
    const pugi::xml_node between = holder.AddXmlChild(source->first_child(), {}, first);
    EXPECT_EQ(ChildNames(holder.xml()), (std::vector<std::string>{"a", "new", "b"}));
    EXPECT_EQ(between.previous_sibling(), first);
}

TEST_F(XmlScriptTest, AddXmlChildWithoutIdsLeavesTheNodeAsItIs)
{
    holder.SetXml(Parse("<Plintor id=\"1\"><Cube id=\"2\"/></Plintor>"));
    const auto source = Parse("<VertexList><Vertex num=\"1\" pos=\"0\"/></VertexList>");
    const pugi::xml_node added =
        holder.AddXmlChild(source->first_child(), holder.GetNodeById("2"), {}, XmlScript::AssignIds::No);
    EXPECT_FALSE(added.attribute("id"));
    EXPECT_FALSE(added.child("Vertex").attribute("guid"));
    EXPECT_EQ(holder.nodeList().size(), 2u);
    // The counter has not moved, so the host was never asked for an id.
    EXPECT_EQ(host.nextId, 100);
}

TEST_F(XmlScriptTest, DeleteXmlNodeHandsItsChildrenToItsParent)
{
    holder.SetXml(
        Parse("<Plintor id=\"1\"><Group id=\"2\" name=\"g\"><Cube id=\"3\" name=\"c1\"/>"
              "<Cube id=\"4\" name=\"c2\"/></Group><Cube id=\"5\" name=\"tail\"/></Plintor>"));
    EXPECT_TRUE(holder.DeleteXmlNode(holder.GetNodeById("2")));
    // The orphans go to the end of the parent's children, after "tail", rather than into the gap
    // the group left; their own order is kept.
    EXPECT_EQ(ChildNames(holder.xml()), (std::vector<std::string>{"tail", "c1", "c2"}));
    EXPECT_FALSE(holder.GetNodeById("2"));
    EXPECT_EQ(holder.GetNodeById("3").parent(), holder.xml());
    EXPECT_FALSE(holder.DeleteXmlNode(pugi::xml_node()));
}

TEST_F(XmlScriptTest, MoveXmlChildPlacesByIndexOrAtTheEnd)
{
    holder.SetXml(
        Parse("<Plintor id=\"1\"><Group id=\"2\" name=\"g\"><Cube name=\"a\"/><Cube name=\"b\"/></Group>"
              "<Cube id=\"3\" name=\"m\"/></Plintor>"));
    const pugi::xml_node group = holder.GetNodeById("2");
    const pugi::xml_node moving = holder.GetNodeById("3");
    EXPECT_TRUE(holder.MoveXmlChild(moving, group, 1));
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"a", "m", "b"}));
    // An index past the end means append. The node is already in this group, so the move also has
    // to work within one parent.
    EXPECT_TRUE(holder.MoveXmlChild(moving, group, 9));
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"a", "b", "m"}));
    EXPECT_TRUE(holder.MoveXmlChild(moving, group, 0));
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"m", "a", "b"}));
    // Without a parent or index the node goes to the end of the root's children.
    EXPECT_TRUE(holder.MoveXmlChild(moving));
    EXPECT_EQ(ChildNames(holder.xml()), (std::vector<std::string>{"g", "m"}));
    EXPECT_FALSE(holder.MoveXmlChild(group, group.first_child()));  // not into itself
    // The root's parent is the document node, which cannot be moved.
    EXPECT_FALSE(holder.MoveXmlChild(holder.xml().parent()));
}

TEST_F(XmlScriptTest, OptimizeCopyMergesARowOfCopiedCubes)
{
    holder.SetXml(
        Parse("<Plintor id=\"1\"><Group id=\"2\">"
              "<Cube id=\"10\" name=\"head\" width=\"100\" scaleU=\"1\"/>"
              "<Cube id=\"11\" copyDir=\"right\"/><Cube id=\"12\" copyDir=\"RIGHT\"><IfMouse id=\"13\"/></Cube>"
              "<PointLight id=\"20\" name=\"lamp\"/></Group></Plintor>"));
    // The copies have only an id and a direction in the document, so their positions and sizes
    // must be read from the host.
    host.objects["10"] = {{"x", 0}, {"y", 10}, {"z", 0}, {"width", 100}, {"scaleU", 1}};
    host.objects["11"] = {{"x", 100}, {"y", 10}, {"z", 0}, {"width", 100}, {"scaleU", 1}};
    host.objects["12"] = {{"x", 200}, {"y", 10}, {"z", 0}, {"width", 100}, {"scaleU", 1}};
    const int versions = holder.historyLength();

    // Three cubes of width 100 centred at x 0, 100 and 200 become one of width 300, centred midway
    // between first and last at 100. "right" and "RIGHT" count as the same direction.
    holder.OptimizeCopy();

    const pugi::xml_node group = holder.GetNodeById("2");
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"head", "lamp"}));
    const pugi::xml_node head = holder.GetNodeById("10");
    EXPECT_STREQ(head.attribute("width").value(), "300");
    EXPECT_STREQ(head.attribute("scaleU").value(), "6");  // 2n for a row of n cubes of scale 1
    EXPECT_STREQ(head.attribute("x").value(), "100");
    EXPECT_STREQ(head.attribute("y").value(), "10");
    EXPECT_STREQ(head.attribute("z").value(), "0");
    EXPECT_FALSE(head.attribute("copyDir"));
    EXPECT_EQ(host.objects["10"]["x"], 100);
    EXPECT_EQ(host.objects["10"]["width"], 300);
    // Only the copies themselves are reported to the host; IfMouse 13 goes with its cube and is
    // not listed.
    EXPECT_EQ(host.removed, (std::vector<std::string>{"11", "12"}));
    EXPECT_FALSE(holder.GetNodeById("12"));
    EXPECT_FALSE(holder.GetNodeById("13"));
    // The whole merge is one history step, so a single undo can take it back.
    EXPECT_EQ(holder.historyLength(), versions + 1);
}

TEST_F(XmlScriptTest, OptimizeCopyStartsANewRowOnAnotherDirection)
{
    holder.SetXml(
        Parse("<Plintor id=\"1\"><Cube id=\"10\" height=\"50\"/><Cube id=\"11\" copyDir=\"up\"/>"
              "<Cube id=\"12\" copyDir=\"left\"/><Cube id=\"13\" copyDir=\"left\"/></Plintor>"));
    host.objects["10"] = {{"x", 0}, {"y", 0}, {"z", 0}, {"height", 50}, {"scaleV", 1}};
    host.objects["11"] = {{"x", 0}, {"y", 50}, {"z", 0}, {"height", 50}, {"scaleV", 1}};
    host.objects["12"] = {{"x", 0}, {"y", 0}, {"z", 0}, {"width", 10}, {"scaleU", 1}};
    host.objects["13"] = {{"x", -10}, {"y", 0}, {"z", 0}, {"width", 10}, {"scaleU", 1}};

    // Cubes 10 and 11 form the "up" row: height 2 × 50 = 100, y halfway between 0 and 50, scaleV 2
    // × 2 = 4. Cube 12 turns left, so it heads a second row with 13: width 2 × 10 = 20, x halfway
    // between 0 and -10. As a head it loses its copyDir.
    holder.OptimizeCopy();

    EXPECT_EQ(ChildNames(holder.xml()), (std::vector<std::string>{"Cube", "Cube"}));
    const pugi::xml_node first = holder.GetNodeById("10");
    EXPECT_STREQ(first.attribute("height").value(), "100");
    EXPECT_STREQ(first.attribute("scaleV").value(), "4");
    EXPECT_STREQ(first.attribute("y").value(), "25");
    const pugi::xml_node second = holder.GetNodeById("12");
    EXPECT_STREQ(second.attribute("width").value(), "20");
    EXPECT_STREQ(second.attribute("x").value(), "-5");
    EXPECT_FALSE(second.attribute("copyDir"));
}

// `inner` inside `depth` Group elements, each with its own id from `firstId` on.
std::string InGroups(int depth, int firstId, const std::string& inner)
{
    std::string text;
    // Built with loops, so the helper itself adds no recursion at great depth. Ids run from
    // firstId to firstId + depth - 1, and callers must keep those ranges apart because a later
    // duplicate replaces an earlier one in the node map.
    for (int i = 0; i < depth; ++i) text += "<Group id=\"" + std::to_string(firstId + i) + "\">";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</Group>";
    return text;
}

TEST_F(XmlScriptTest, DocumentsFarDeeperThanAStackAreComparedAndMergedWithoutRecursion)
{
    constexpr int kDepth = 100000;
    // A row of two cubes at the bottom; the copy holds a deep subtree of its own.
    const std::string project =
        "<Plintor id=\"1\">" +
        InGroups(kDepth, 1000000,
                 "<Cube id=\"10\" width=\"100\" scaleU=\"1\"/><Cube id=\"11\" copyDir=\"right\">" +
                     InGroups(kDepth, 2000000, "") + "</Cube>") +
        "</Plintor>";
    holder.SetXml(Parse(project));
    // Parsed a second time to get a separate tree, so equality has to be found by walking both to
    // the bottom.
    holder.SetXml(Parse(project));
    EXPECT_EQ(holder.historyLength(), 1);  // the same tree, compared node by node
    host.objects["10"] = {{"x", 0}, {"y", 0}, {"z", 0}, {"width", 100}, {"scaleU", 1}};
    host.objects["11"] = {{"x", 100}, {"y", 0}, {"z", 0}, {"width", 100}, {"scaleU", 1}};

    holder.OptimizeCopy();

    EXPECT_EQ(host.removed, (std::vector<std::string>{"11"}));
    EXPECT_STREQ(holder.GetNodeById("10").attribute("width").value(), "200");
    EXPECT_FALSE(holder.GetNodeById("11"));
    EXPECT_FALSE(holder.GetNodeById(std::to_string(2000000 + kDepth - 1)));  // the copy's subtree is forgotten
    // The innermost group around the surviving cube must still be found; only ids under the
    // removed copy may go.
    EXPECT_TRUE(holder.GetNodeById(std::to_string(1000000 + kDepth - 1)));
}

TEST_F(XmlScriptTest, TreesOfTheSameNodesInAnotherShapeDiffer)
{
    // All three documents list A, B, C with the same ids in the same document order; only the
    // nesting differs. A comparison that walked the nodes without tracking depth would take them
    // for equal and keep one version.
    holder.SetXml(Parse("<Plintor id=\"1\"><A id=\"2\"><B id=\"3\"/></A><C id=\"4\"/></Plintor>"));
    holder.SetXml(Parse("<Plintor id=\"1\"><A id=\"2\"><B id=\"3\"><C id=\"4\"/></B></A></Plintor>"));
    holder.SetXml(Parse("<Plintor id=\"1\"><A id=\"2\"><B id=\"3\"/><C id=\"4\"/></A></Plintor>"));
    EXPECT_EQ(holder.historyLength(), 3);
}

}  // namespace
}  // namespace torvane
