#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/ui/TextInput.hpp"

namespace torvane {

// The text input widget: a 2D object around a kit text input at (0, 0), its `component`.
class MyTextInput : public MySprite {
public:
    explicit MyTextInput(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return input_; }
    ui::TextInput* input() const { return input_.get(); }

    std::string text() const { return input_ ? input_->text() : std::string(); }
    void setText(const std::string& text);
    // The inner input's size; NaN is ignored.
    double width() const override { return input_ ? input_->inputWidth() : 0.0; }
    void setWidth(double width) override;
    double height() const override { return input_ ? input_->inputHeight() : 0.0; }
    void setHeight(double height) override;
    // The input tracks no focus.
    bool hasFocus() const { return false; }

    void destroy();
    void dispose() override;

private:
    std::shared_ptr<ui::TextInput> input_ = std::make_shared<ui::TextInput>();
};

}  // namespace torvane
