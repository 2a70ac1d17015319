#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Image.hpp"

namespace torvane {

// The image widget: a picture loaded through the engine, shown as a textured image that
// becomes its `component` once the picture is in. Only the picture asked for last is shown:
// one that arrives after another was asked for is dropped.
class MyImage : public MySprite {
public:
    explicit MyImage(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return image_; }
    const std::shared_ptr<display2d::Image>& image() const { return image_; }

    const std::string& picture() const { return picture_; }
    void setPicture(const std::string& address);
    bool autoCenter() const { return autoCenter_; }
    void setAutoCenter(bool on);
    double pivotX() const { return pivotX_; }
    void setPivotX(double x);
    double pivotY() const { return pivotY_; }
    void setPivotY(double y);

    void destroy();
    void dispose() override;

private:
    void show(const raster::Picture& picture);
    void applyPivot();

    std::shared_ptr<display2d::Image> image_;
    std::string picture_;
    bool autoCenter_ = false;
    double pivotX_ = 0, pivotY_ = 0;
    std::uint64_t request_ = 0;  // moves on at every new picture
};

}  // namespace torvane
