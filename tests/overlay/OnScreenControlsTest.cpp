/*
 * Feeds small game documents to OnScreenControls::AddControls and compares the joystick and round
 * buttons it puts on frontLayer2, by key, place and order. The keys come from IfKey elements, with
 * Up, Down and Space added for some vehicles, characters and cameras. A game that has its own
 * controls, or needs no keys, gets none. Because each call also clears the controls of the one
 * before, a test can call add repeatedly on one harness.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/MyKeyboard.hpp"
#include "overlay/MyJoystick.hpp"
#include "overlay/MyRoundButton.hpp"
#include "overlay/OnScreenControls.hpp"
#include "overlay/OverlayLayerSprite.hpp"
#include "overlay/support/OverlayHarness.hpp"

namespace torvane::testing {
namespace {

// A control reduced to what the tests compare. The positions are whole design units, so exact
// equality of the doubles is fine.
struct Placed {
    std::string key;  // "joystick" for the joystick
    double x, y;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// Lets a failed comparison print as A@1180,550; it must sit in the namespace of Placed for the
// test library to find it.
std::ostream& operator<<(std::ostream& out, const Placed& p) { return out << p.key << "@" << p.x << "," << p.y; }

class OnScreenControlsTest : public ::testing::Test {
protected:
    // Parses the document, adds its controls and returns them in the order AddControls gave them,
    // which the comparisons rely on.
    std::vector<Placed> add(const std::string& xml)
    {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        const auto added = OnScreenControls::AddControls(doc, *h.frontLayer2, h.engine.get());
        std::vector<Placed> placed;
        for (const GameObjectPtr& object : added) {
            if (auto* j = dynamic_cast<MyJoystick*>(object.get())) {
                placed.push_back({"joystick", j->x(), j->y()});
            } else if (auto* b = dynamic_cast<MyRoundButton*>(object.get())) {
                std::string name = "?";
                // Buttons hold a key code, so the name is looked up backwards. The first name with
                // that code wins, and "?" remains if none has it.
                for (const auto& [n, code] : MyKeyboard::keys()) {
                    if (code == b->keyCode()) {
                        name = n;
                        break;
                    }
                }
                placed.push_back({name, b->x(), b->y()});
            }
        }
        // Counts the whole layer, so controls left from an earlier call, or an added object of
        // another type, fail here.
        EXPECT_EQ(h.frontLayer2->root().numChildren(), placed.size());
        return placed;
    }

    OverlayHarness h;
};

TEST_F(OnScreenControlsTest, OneKeyGivesTheJoystickAndOneButton)
{
    EXPECT_EQ(add(R"(<Plintor><Cube><IfKey key="A"/></Cube></Plintor>)"),
              (std::vector<Placed>{{"joystick", 135, 585}, {"A", 1180, 550}}));
    EXPECT_NE(h.frontLayer2->GetComponent(0), nullptr);
}

TEST_F(OnScreenControlsTest, ButtonPositionsForEachArrowAndSpaceCase)
{
    // Seven keys, one more than get a button: G is missing from the results below, while Up, Down
    // and the automatic Space do not use up the six.
    const std::string keys = R"(<IfKey key="A"/><IfKey key="B"/><IfKey key="C"/><IfKey key="D"/>)"
                             R"(<IfKey key="E"/><IfKey key="F"/><IfKey key="G"/>)";
    struct Case {
        std::string extra;
        std::vector<Placed> expected;
    };
    // Buttons fill columns from the right, upper at y 550, then lower at y 650 and 30 further
    // right. Columns are 120 apart, except that the first step is 150 when the arrow pair holds
    // the first column: 1180, 1030, 910, 790.
    const std::vector<Case> cases{
        {"",
         {{"joystick", 135, 585},
          {"A", 1180, 550},
          {"B", 1210, 650},
          {"C", 1060, 550},
          {"D", 1090, 650},
          {"E", 940, 550},
          {"F", 970, 650}}},
        {R"(<Vehicle autoKeys="1"/>)",
         {{"joystick", 135, 585},
          {"Up", 1180, 550},
          {"Down", 1210, 650},
          {"A", 1030, 550},
          {"B", 1060, 650},
          {"C", 910, 550},
          {"D", 940, 650},
          {"E", 790, 550},
          {"F", 820, 650}}},
        {R"(<CameraController controllerType="firstPerson"/>)",
         {{"joystick", 135, 585},
          {"Up", 1180, 550},
          {"Down", 1210, 650},
          {"Space", 1030, 550},
          {"A", 1060, 650},
          {"B", 910, 550},
          {"C", 940, 650},
          {"D", 790, 550},
          {"E", 820, 650},
          {"F", 670, 550}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(add("<Plintor>" + c.extra + keys + "</Plintor>"), c.expected) << c.extra;
    }
}

TEST_F(OnScreenControlsTest, ArrowPairNeedsBothUpAndDownKeys)
{
    // A lone Up gets no button and takes no place, so A moves into the first one.
    EXPECT_EQ(add(R"(<Plintor><IfKey key="Up"/><IfKey key="A"/></Plintor>)"),
              (std::vector<Placed>{{"joystick", 135, 585}, {"A", 1180, 550}}));
    // The pair is placed Up first, whatever order the document has.
    EXPECT_EQ(add(R"(<Plintor><IfKey key="Down"/><IfKey key="Up"/></Plintor>)"),
              (std::vector<Placed>{{"joystick", 135, 585}, {"Up", 1180, 550}, {"Down", 1210, 650}}));
}

TEST_F(OnScreenControlsTest, FirstPersonWithASpaceKeyGetsTwoSpaceButtons)
{
    // One Space comes from the first-person camera and one from the IfKey elements, where the
    // repeated key counts once and the empty key is skipped. The second takes the place A has in
    // the first-person case above.
    EXPECT_EQ(add(R"(<Plintor><CameraController controllerType="firstPerson"/><IfKey key="Space"/>)"
                  R"(<IfKey key="Space"/><IfKey key=""/></Plintor>)"),
              (std::vector<Placed>{{"joystick", 135, 585},
                                   {"Up", 1180, 550},
                                   {"Down", 1210, 650},
                                   {"Space", 1030, 550},
                                   {"Space", 1060, 650}}));
}

TEST_F(OnScreenControlsTest, NothingForGamesWithTheirOwnControlsOrNoKeys)
{
    // In turn: an own joystick, an own round button deeper down, elements whose autoKeys is 0 or
    // absent, and an element name in the wrong case, which does not match.
    for (const char* xml :
         {R"(<Plintor><Joystick/><IfKey key="A"/></Plintor>)",
          R"(<Plintor><Level><RoundButton/></Level><IfKey key="A"/></Plintor>)",
          R"(<Plintor><Vehicle autoKeys="0"/><Charictar/></Plintor>)", R"(<Plintor><ifkey key="A"/></Plintor>)"}) {
        EXPECT_TRUE(add(xml).empty()) << xml;
    }
}

TEST_F(OnScreenControlsTest, AnEarlierGamesControlsAreRemoved)
{
    add(R"(<Plintor><IfKey key="A"/></Plintor>)");
    // This game gets no controls itself, yet the call must still take the earlier ones off the
    // layer.
    EXPECT_TRUE(add(R"(<Plintor><Joystick/></Plintor>)").empty());
    EXPECT_EQ(h.frontLayer2->root().numChildren(), 0u);
}

TEST_F(OnScreenControlsTest, AddedControlsWriteTheKeyMap)
{
    // A stopped layer takes no touches, so play has to begin before the presses.
    h.engine->Play();
    add(R"(<Plintor><Charictar autoKeys="1"/></Plintor>)");
    h.down(1180, 550);  // the "Up" button
    h.frame();
    EXPECT_TRUE(h.engine->key("Up"));
    // The release and the joystick drag share one frame, and both key changes must show after it.
    h.up(1180, 550);
    h.down(135, 585);  // the joystick
    h.move(235, 585);
    h.frame();
    EXPECT_FALSE(h.engine->key("Up"));
    EXPECT_TRUE(h.engine->key("Right"));
}

TEST_F(OnScreenControlsTest, AKeyFarDownADeepDocumentIsFoundWithoutRecursion)
{
    // One call per level would use a stack frame for each of the 100000 groups, so the search has
    // to walk the tree in a loop.
    constexpr int kDepth = 100000;
    std::string xml = "<Plintor>";
    for (int i = 0; i < kDepth; ++i) xml += "<Group>";
    xml += R"(<IfKey key="A"/>)";
    for (int i = 0; i < kDepth; ++i) xml += "</Group>";
    xml += "</Plintor>";
    EXPECT_EQ(add(xml), (std::vector<Placed>{{"joystick", 135, 585}, {"A", 1180, 550}}));
}

}  // namespace
}  // namespace torvane::testing
