/*
 * Holds a portal advert's size, type and removed flag beside the sprite that shows it. C++ code
 * fills in the values through setters, and scripts read them through the class table.
 */
#pragma once

#include <memory>
#include <string>

#include "online/AdComponent.hpp"
#include "platform/display2d/Sprite.hpp"

namespace torvane {

// A game portal's advert: sized by the facade, shown by the host wherever it adds `display()`.
class PortalAd : public AdComponent {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    Kind kind() const override { return Kind::Portal; }

    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    // "Video" or "Simple".
    const std::string& adType() const { return adType_; }
    // Takes the text as given, with no check against the two known types.
    void setAdType(std::string type) { adType_ = std::move(type); }

    const display2d::SpritePtr& display() const { return display_; }
    bool adRemoved() const { return adRemoved_; }
    // Only records the removal here; display() goes on returning the same sprite.
    virtual void removeAd() { adRemoved_ = true; }

private:
    double width_ = 0;
    double height_ = 0;
    std::string adType_ = "Simple";
    // Made with the ad, so display() is non-null from the start.
    display2d::SpritePtr display_ = std::make_shared<display2d::Sprite>();
    bool adRemoved_ = false;
};

}  // namespace torvane
