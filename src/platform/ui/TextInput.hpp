#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

// A one-line text box. Typing reaches it through `insertText`, `deleteBackward` and `enter`
// (the keyboard of whoever hosts it); an empty box shows its prompt in a dimmer colour. With
// `displayAsPassword` the box shows one bullet per character and never the text itself.
class TextInput : public display2d::Sprite {
public:
    static constexpr double kDefaultWidth = 300;
    static constexpr double kPadding = 8;

    explicit TextInput(const Theme& theme = Theme::mobile());

    const std::string& text() const { return text_; }
    // Cut to `maxChars` characters when there is a limit.
    void setText(std::string text);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt);
    // 0: no limit. Counted in characters, not bytes.
    std::size_t maxChars() const { return maxChars_; }
    void setMaxChars(std::size_t maxChars);
    bool isEditable() const { return editable_; }
    void setIsEditable(bool editable) { editable_ = editable; }
    bool isEnabled() const { return enabled_; }
    void setIsEnabled(bool enabled);
    bool displayAsPassword() const { return password_; }
    void setDisplayAsPassword(bool password);

    // Typing: each does nothing while the box is disabled or read-only.
    void insertText(const std::string& typed);
    void deleteBackward();
    void enter();

    double inputWidth() const { return width_; }
    double inputHeight() const { return height_; }
    void setSize(double width, double height);

    // What the box shows now: the text (or its bullets), else the prompt.
    const display2d::TextField& field() const { return *field_; }

    std::function<void()> onChange;
    std::function<void()> onEnter;

    display2d::Bounds localBounds() const override { return {0, 0, width_, height_}; }
    std::shared_ptr<display2d::DisplayObject> hitTest(glm::dvec2 local) override;

    // The input a tap last went to, while it is on a stage and takes typing.
    static std::shared_ptr<TextInput> focused();
    // A key pressed on the device's keyboard, by the player's key code, goes to the focused
    // input: backspace deletes and enter enters; letters, digits and space are taken (so the
    // game does not see them) but type nothing, since their characters come as text.
    // False when no input took it.
    static bool deliverKey(int keyCode);
    // Text typed on the device's keyboard (UTF-8) goes to the focused input; control
    // characters are dropped, a one-line box has no use for them. False when no input took it.
    static bool deliverText(const std::string& typed);

    // Characters of UTF-8 text; a stray continuation byte counts as none.
    static std::size_t characterCount(const std::string& text);

private:
    static std::weak_ptr<TextInput>& focus();
    void onTouch(display2d::TouchEvent& event);
    void refresh();
    bool typingAllowed() const { return enabled_ && editable_; }

    const Theme& theme_;
    std::shared_ptr<display2d::Quad> background_;
    std::shared_ptr<display2d::TextField> field_;
    std::string text_;
    std::string prompt_;
    std::size_t maxChars_ = 0;
    bool editable_ = true;
    bool enabled_ = true;
    bool password_ = false;
    double width_, height_;
};

}  // namespace torvane::ui
