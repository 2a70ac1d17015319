#pragma once

#include <memory>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Quad.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// The rectangle widget: a filled quad at (0, 0), 100 x 100 and white until set.
class MyRect : public MySprite {
public:
    explicit MyRect(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return quad_; }
    const std::shared_ptr<display2d::Quad>& quad() const { return quad_; }

    double rectWidth() const { return quad_ ? quad_->quadWidth() : 0.0; }
    void setRectWidth(double width);
    double rectHeight() const { return quad_ ? quad_->quadHeight() : 0.0; }
    void setRectHeight(double height);
    double color() const;
    // A value that is not a number is ignored.
    void setColor(const js::Value& value);

    void destroy();
    void dispose() override;

private:
    std::shared_ptr<display2d::Quad> quad_ = std::make_shared<display2d::Quad>(100, 100);
};

}  // namespace torvane
