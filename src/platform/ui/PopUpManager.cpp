/*
 * Wraps a pop-up in a holder sprite on the stage root and later recognises it by the type of its
 * parent, so no list of open pop-ups is kept. Adding, removing, testing and centring go through
 * that one parent lookup. An object without a holder is left alone.
 */
#include "platform/ui/PopUpManager.hpp"

#include <cmath>

#include "platform/display2d/Quad.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

namespace {

// Marks the holder so a pop-up is told from any other child of a stage root.
class PopUpHolder final : public display2d::Sprite {
public:
    display2d::Stage2D* stageOf = nullptr;
};

PopUpHolder* holderOf(const display2d::DisplayObject& popUp) { return dynamic_cast<PopUpHolder*>(popUp.parent()); }

}  // namespace

void PopUpManager::addPopUp(display2d::Stage2D& stage, const display2d::DisplayObjectPtr& popUp, Modal modal,
                            Centred centred)
{
    if (!popUp) {
        return;
    }
    // A pop-up that is already open leaves its old holder first; otherwise that holder and its
    // overlay would stay on the stage without it.
    removePopUp(*popUp);
    auto holder = std::make_shared<PopUpHolder>();
    holder->stageOf = &stage;
    if (modal == Modal::Yes) {
        holder->addChild(std::make_shared<display2d::Quad>(stage.logicalWidth(), stage.logicalHeight(),
                                                           Theme::mobile().modalColour));
    }
    holder->addChild(popUp);
    stage.root().addChild(holder);
    if (centred == Centred::Yes) {
        centrePopUp(*popUp);
    }
}

void PopUpManager::removePopUp(const display2d::DisplayObject& popUp)
{
    if (PopUpHolder* holder = holderOf(popUp)) {
        // The parent may hold the last reference to the holder, so this one keeps it alive until
        // both calls are done.
        const auto keep = holder->shared_from_this();
        holder->removeChildren();
        holder->removeFromParent();
    }
}

bool PopUpManager::isPopUp(const display2d::DisplayObject& popUp) { return holderOf(popUp) != nullptr; }

void PopUpManager::centrePopUp(display2d::DisplayObject& popUp)
{
    PopUpHolder* holder = holderOf(popUp);
    if (!holder || !holder->stageOf) {
        return;
    }
    // A 301 wide pop-up on an 800 wide stage gets x = 249.5, rounded to 250.
    popUp.setPosition(std::round((holder->stageOf->logicalWidth() - popUp.width()) / 2),
                      std::round((holder->stageOf->logicalHeight() - popUp.height()) / 2));
}

}  // namespace torvane::ui
