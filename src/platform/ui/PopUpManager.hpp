#pragma once

#include "platform/display2d/Stage2D.hpp"

namespace torvane::ui {

enum class Modal { No, Yes };
enum class Centred { No, Yes };

// Pop-ups sit on a stage's root above everything else of that stage. A modal one comes with an
// overlay over the whole stage, under the pop-up, that takes every touch outside it. Each
// pop-up hangs in a holder of its own with its overlay, so removing one never disturbs another.
class PopUpManager {
public:
    static void addPopUp(display2d::Stage2D& stage, const display2d::DisplayObjectPtr& popUp, Modal modal = Modal::Yes,
                         Centred centred = Centred::Yes);
    // Nothing when it is not a pop-up.
    static void removePopUp(const display2d::DisplayObject& popUp);
    static bool isPopUp(const display2d::DisplayObject& popUp);
    // Puts a pop-up in the middle of its stage, at whole units.
    static void centrePopUp(display2d::DisplayObject& popUp);
};

}  // namespace torvane::ui
