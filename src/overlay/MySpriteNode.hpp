#pragma once

#include <memory>

#include "engine/GameObject.hpp"
#include "platform/display2d/Sprite.hpp"

namespace torvane {

// The display node of a 2D object. While it hangs on a layer's tree it keeps its object alive,
// as the tree would keep a sprite that is the object itself: objects the registry no longer
// holds (several under one id) stay on screen and keep working until they are taken off.
class MySpriteNode final : public display2d::Sprite {
public:
    void holdOwner(GameObjectPtr owner) { owner_ = std::move(owner); }
    // The link, handed to the caller; the object then lives as long as the caller holds it.
    GameObjectPtr takeOwner() { return std::move(owner_); }

protected:
    void onRemovedFromParent() override { owner_.reset(); }

private:
    GameObjectPtr owner_;
};

}  // namespace torvane
