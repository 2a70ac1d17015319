#pragma once

#include "engine/GameObject.hpp"
#include "overlay/MySprite.hpp"

namespace torvane {

// The game object an overlay layer holds for a sprite that opens and closes itself (dialogs,
// panels): the layer's entry may be a script view of the sprite rather than the sprite.
class LayerEntry {
public:
    // The layer's entry under the sprite's id when it is a view of this sprite, else `own`
    // (the sprite's own shared pointer, possibly null).
    static GameObjectPtr of(const MySprite& sprite, const GameObjectPtr& own);
    // Off its layer and out of the engine; one that neither holds is hidden and released.
    static void close(MySprite& sprite, const GameObjectPtr& own);
};

}  // namespace torvane
