/*
 * Finds the object a layer holds for a sprite and takes it off both the layer and the engine, even
 * when that object is only a view of the sprite.
 */
#include "overlay/LayerEntry.hpp"

#include "engine/TorvaneEngine.hpp"
#include "overlay/OverlayLayer.hpp"

namespace torvane {

GameObjectPtr LayerEntry::of(const MySprite& sprite, const GameObjectPtr& own)
{
    if (OverlayLayer* layer = sprite.overlayLayer()) {
        // Another object found under the same id doesn't count; `own` is used then.
        if (GameObjectPtr entry = layer->GetComponent(sprite.idValue());
            entry && MySprite::from(entry.get()) == &sprite) {
            return entry;
        }
    }
    return own;
}

void LayerEntry::close(MySprite& sprite, const GameObjectPtr& own)
{
    // Looked up before the removal, while the entry is still there to find.
    const GameObjectPtr registered = of(sprite, own);
    if (OverlayLayer* layer = sprite.overlayLayer(); layer && registered) {
        // By the sprite's own id and name: a script view answers them only inside a script.
        layer->remove(sprite.idValue(), sprite.name(), *registered);
    }
    if (sprite.engine() && registered) {
        sprite.engine()->Remove2DObject(registered);
    } else {
        sprite.setVisible(false);
        sprite.dispose();
    }
}

}  // namespace torvane
