/*
 * Loads a picture by address and shows it as a child image, with its pivot at the centre or at a
 * point set by the caller. setPicture() clears the old image and starts a load, whose callback
 * reaches show() to build the new one. request_ ties each callback to the call that began it.
 * Pivot settings are stored even while there is no image, and show() applies them.
 */
#include "overlay/MyImage.hpp"

#include <cmath>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"

namespace torvane {

MyImage::MyImage(TorvaneEngine* engine) : MySprite(engine) {}

const js::ClassTable& MyImage::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyImage>("MyImage", &MySprite::table())
                                        .property("picture", &MyImage::picture, &MyImage::setPicture)
                                        .property("autoCenter", &MyImage::autoCenter, &MyImage::setAutoCenter)
                                        .property("pivotX", &MyImage::pivotX, &MyImage::setPivotX)
                                        .property("pivotY", &MyImage::pivotY, &MyImage::setPivotY)
                                        .method("redraw", [](MyImage&) {})
                                        .method("destroy", &MyImage::destroy)
                                        .build();
    return t;
}

void MyImage::setPicture(const std::string& address)
{
    picture_ = address;
    // Moved on before the early return, so an empty address also cancels a pending load: with
    // request 4 under way, the counter becomes 5 and picture 4 is dropped.
    const std::uint64_t request = ++request_;
    destroy();
    if (address.empty() || released() || !engine()) {
        return;
    }
    engine()->assetCache().LoadBitmap(
        address, [this, request, life = lifeToken()](const std::string&, AssetCache::Picture bitmap) {
            // The token is tested first, because request_ can be read only while the object
            // exists.
            if (life.expired() || request != request_ || !bitmap) {
                return;  // gone, asked for another picture since, or failed: stays empty
            }
            show(*bitmap);
        });
}

void MyImage::show(const raster::Picture& picture)
{
    image_ = display2d::Image::fromPicture(picture);
    display()->addChild(image_);
    applyPivot();
}

void MyImage::setAutoCenter(bool on)
{
    autoCenter_ = on;
    applyPivot();
}

void MyImage::setPivotX(double x)
{
    pivotX_ = x;
    if (image_) {
        image_->setPivot(pivotX_, image_->pivotY());
    }
}

void MyImage::setPivotY(double y)
{
    pivotY_ = y;
    if (image_) {
        image_->setPivot(image_->pivotX(), pivotY_);
    }
}

void MyImage::applyPivot()
{
    if (!image_) {
        return;
    }
    // With autoCenter a 200 by 80 picture gets the pivot 100, 40.
    const display2d::Bounds size = image_->localBounds();
    if (autoCenter_) {
        image_->setPivot(size.width / 2, size.height / 2);
    } else {
        image_->setPivot(pivotX_, pivotY_);
    }
}

void MyImage::destroy()
{
    if (image_) {
        image_->removeFromParent();
        image_.reset();  // the texture goes with the last holder of the image
    }
    display()->removeChildren();
}

void MyImage::dispose()
{
    // Makes a load still under way stale, even if the life token has not expired yet.
    ++request_;
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
