/*
 * Decides from a game's document whether it needs touch controls, and places them on a layer. One
 * walk over the document gathers the keys it reads and the controls it already has; `AddControls`
 * then adds nothing, or a joystick followed by its buttons. The layer is cleaned before the
 * decision, so controls from an earlier call go even when none are added.
 */
#include "overlay/OnScreenControls.hpp"

#include <algorithm>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "overlay/MyJoystick.hpp"
#include "overlay/MyRoundButton.hpp"
#include "overlay/OverlayLayer.hpp"

namespace torvane {

namespace {

struct Found {
    bool joystick = false;
    bool roundButton = false;
    bool autoDriver = false;  // an auto-key Vehicle or Charictar
    bool firstPerson = false;
    std::vector<std::string> ifKeys;  // in document order
};

// A missing attribute reads as an empty string in pugixml, so an IfKey without a key still counts
// as reading keys, though it gets no button later.
void note(const pugi::xml_node& element, Found& found)
{
    const std::string name = element.name();
    if (name == "Joystick") {
        found.joystick = true;
    } else if (name == "RoundButton") {
        found.roundButton = true;
    } else if (name == "IfKey") {
        found.ifKeys.emplace_back(element.attribute("key").value());
    } else if ((name == "Vehicle" || name == "Charictar") &&
               std::string(element.attribute("autoKeys").value()) == "1") {
        found.autoDriver = true;
    } else if (name == "CameraController" &&
               std::string(element.attribute("controllerType").value()) == "firstPerson") {
        found.firstPerson = true;
    }
}

// Every element below `node` in document order; pugixml's walk keeps no stack of its own, so a
// deep document cannot exhaust ours.
void scan(const pugi::xml_node& node, Found& found)
{
    struct Walker : pugi::xml_tree_walker {
        Found& found;
        explicit Walker(Found& f) : found(f) {}
        bool for_each(pugi::xml_node& at) override
        {
            if (at.type() == pugi::node_element) {
                note(at, found);
            }
            // Returning false would end the whole walk here.
            return true;
        }
    } walker(found);
    // `traverse` is not a const method, so it is called on a copy of the node handle, which refers
    // to the same element.
    pugi::xml_node(node).traverse(walker);
}

bool isArrow(const std::string& key) { return key == "Left" || key == "Right" || key == "Up" || key == "Down"; }

}  // namespace

std::vector<GameObjectPtr> OnScreenControls::AddControls(const pugi::xml_node& document, OverlayLayer& frontLayer2,
                                                         TorvaneEngine* engine, std::shared_ptr<MyJoystick> joystick)
{
    frontLayer2.Clean();
    Found found;
    scan(document, found);
    const bool readsKeys = !found.ifKeys.empty() || found.autoDriver || found.firstPerson;
    // A single joystick or round button in the document is enough to leave the controls to the
    // game.
    if (found.joystick || found.roundButton || !readsKeys) {
        return {};
    }

    std::vector<GameObjectPtr> added;
    if (!joystick) {
        joystick = std::make_shared<MyJoystick>(engine);
    }
    joystick->setX(135);
    joystick->setY(585);
    // Every control goes under id 0, so each add replaces the last one in the layer's id map. The
    // replaced ones live on through their display nodes, and the returned list is the way to reach
    // them all.
    frontLayer2.AddComponnet(0, joystick);
    added.push_back(joystick);

    double x = 1180, y = 550;
    const auto place = [&](const std::string& key) {
        auto button = std::make_shared<MyRoundButton>(engine);
        button->setKey(key);
        button->setX(x);
        button->setY(y);
        frontLayer2.AddComponnet(0, button);
        added.push_back(button);
    };
    // Two rows: each button goes 100 lower and 30 right of the last, and a third row starts a
    // new column 180 to the left.
    const auto advance = [&] {
        // From (1180, 550) the next place is (1210, 650); the one after would be (1240, 750),
        // which wraps to (1060, 550).
        x += 30;
        y += 100;
        if (y > 650) {
            y = 550;
            x -= 180;
        }
    };

    const bool hasUp = std::find(found.ifKeys.begin(), found.ifKeys.end(), "Up") != found.ifKeys.end();
    const bool hasDown = std::find(found.ifKeys.begin(), found.ifKeys.end(), "Down") != found.ifKeys.end();
    // Up goes to (1180, 550) and Down to (1210, 650), leaving (1030, 550) for the next button.
    // With a first-person camera Space takes that place and the key buttons start at (1060, 650).
    if (found.autoDriver || found.firstPerson || (hasUp && hasDown)) {
        place("Up");
        x += 30;
        y += 100;
        place("Down");
        x -= 180;
        y = 550;
        if (found.firstPerson) {
            place("Space");
            x += 30;
            y += 100;
        }
    }

    std::set<std::string> given;
    for (const std::string& key : found.ifKeys) {
        // Arrow keys are left to the joystick and the pair above. The limit counts distinct keys
        // placed in this loop, so the earlier buttons do not use it up.
        if (key.empty() || isArrow(key) || given.contains(key) || static_cast<int>(given.size()) >= kMaxKeyButtons) {
            continue;
        }
        given.insert(key);
        place(key);
        advance();
    }
    return added;
}

}  // namespace torvane
