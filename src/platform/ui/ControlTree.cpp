/*
 * Switches or reads the enabled state of controls whose concrete type is found by dynamic_cast. A
 * control type not tested in both methods is passed over by them.
 */
#include "platform/ui/ControlTree.hpp"

#include "platform/ui/Button.hpp"
#include "platform/ui/List.hpp"
#include "platform/ui/TextInput.hpp"

namespace torvane::ui {

void ControlTree::setEnabled(display2d::DisplayObject& root, bool enabled)
{
    // Children are handled before the object itself. A control that is also a sprite is descended
    // into as well, so controls nested inside it are switched too.
    if (auto* sprite = dynamic_cast<display2d::Sprite*>(&root)) {
        // A copy: nothing here changes the tree, but a control may be shared.
        const auto children = sprite->children();
        for (const auto& child : children) {
            setEnabled(*child, enabled);
        }
    }
    if (auto* button = dynamic_cast<Button*>(&root)) {
        button->setIsEnabled(enabled);
    } else if (auto* list = dynamic_cast<List*>(&root)) {
        list->setIsEnabled(enabled);
    } else if (auto* input = dynamic_cast<TextInput*>(&root)) {
        input->setIsEnabled(enabled);
    }
}

bool ControlTree::isControl(const display2d::DisplayObject& object, bool* enabled)
{
    bool on = false;
    if (const auto* button = dynamic_cast<const Button*>(&object)) {
        on = button->isEnabled();
    } else if (const auto* list = dynamic_cast<const List*>(&object)) {
        on = list->isEnabled();
    } else if (const auto* input = dynamic_cast<const TextInput*>(&object)) {
        on = input->isEnabled();
    } else {
        return false;
    }
    // The state is optional for the caller; for an object that is no control, `enabled` is left
    // unwritten.
    if (enabled) {
        *enabled = on;
    }
    return true;
}

}  // namespace torvane::ui
