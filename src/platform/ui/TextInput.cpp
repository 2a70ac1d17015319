/*
 * A one-line input whose text, prompt and password flag are turned into the shown field by
 * refresh. A touch stores the box in one weak focus shared by the inputs, and the static deliver
 * functions look it up there and pass the typing on. Typing and deleting end in setText, which
 * applies the character limit, redraws and calls onChange, in that order and only when the text
 * differs.
 */
#include "platform/ui/TextInput.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display2d/TouchEvent.hpp"

namespace torvane::ui {

namespace {

// In UTF-8 the bytes after the first of a character have the top bits 10: of the pair C3 A9, C3
// starts a character and A9 continues it.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i]))) {
            // The cut falls where the next character starts, so none is split: "aéb" cut to 2
            // stops at byte 3 and keeps "a" and both bytes of "é".
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

constexpr std::uint32_t kPromptColour = 0x8A9096;
constexpr const char* kBullet = "\xE2\x80\xA2";

}  // namespace

// The theme is kept by reference and read again by setSize, refresh and setIsEnabled, so it must
// outlive the input.
TextInput::TextInput(const Theme& theme)
    : theme_(theme), background_(std::make_shared<display2d::Quad>(kDefaultWidth, theme.buttonHeight,
                                                                   raster::Rgba{0x22, 0x26, 0x2A, 255})),
      field_(std::make_shared<display2d::TextField>(kDefaultWidth, theme.buttonHeight)), width_(kDefaultWidth),
      height_(theme.buttonHeight)
{
    field_->setFontName(theme.fontName);
    field_->setFontSize(theme.fontSize);
    field_->setWordWrap(false);
    field_->setTouchable(false);
    background_->setTouchable(false);
    addChild(background_);
    addChild(field_);
    setSize(width_, height_);
    addTouchListener([this](display2d::TouchEvent& event) { onTouch(event); });
}

std::weak_ptr<TextInput>& TextInput::focus()
{
    // The weak pointer does not keep a dropped input alive; lock then gives null.
    static std::weak_ptr<TextInput> input;
    return input;
}

std::shared_ptr<TextInput> TextInput::focused()
{
    std::shared_ptr<TextInput> input = focus().lock();
    // The focus is tested here and not cleared, so an input that was disabled or off the stage
    // takes typing again once it is back.
    return input && input->stage() && input->typingAllowed() ? input : nullptr;
}

void TextInput::onTouch(display2d::TouchEvent& event)
{
    if (event.getTouch(*this, display2d::TouchPhase::Began) && typingAllowed()) {
        focus() = std::static_pointer_cast<TextInput>(shared_from_this());
    }
}

bool TextInput::deliverKey(int keyCode)
{
    const std::shared_ptr<TextInput> input = focused();
    if (!input) {
        return false;
    }
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') || keyCode == ' ') {
        return true;
    }
    if (keyCode == 8) {
        input->deleteBackward();
    } else if (keyCode == 13) {
        input->enter();
    } else {
        return false;
    }
    return true;
}

bool TextInput::deliverText(const std::string& typed)
{
    const std::shared_ptr<TextInput> input = focused();
    if (!input) {
        return false;
    }
    std::string printable;
    printable.reserve(typed.size());
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, which keeps multi-byte characters whole; tabs and line breaks
        // are dropped.
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
        }
    }
    if (!printable.empty()) {
        input->insertText(printable);
    }
    // Text made of control characters alone still counts as taken, as an input had the focus.
    return true;
}

std::size_t TextInput::characterCount(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(static_cast<unsigned char>(c)); }));
}

void TextInput::setText(std::string text)
{
    if (maxChars_ > 0) {
        text = firstCharacters(text, maxChars_);
    }
    // Compared after the cut, so typing into a full box neither redraws nor calls onChange.
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    refresh();
    if (onChange) {
        // The copy keeps the running function alive if the handler assigns a new onChange.
        auto handler = onChange;
        handler();
    }
}

void TextInput::setPrompt(std::string prompt)
{
    prompt_ = std::move(prompt);
    refresh();
}

void TextInput::setMaxChars(std::size_t maxChars)
{
    maxChars_ = maxChars;
    // Sends the present text through the cut again: a lower limit may shorten it and call
    // onChange, a higher one brings nothing back.
    setText(text_);
}

void TextInput::setIsEnabled(bool enabled)
{
    enabled_ = enabled;
    setAlpha(enabled ? 1.0 : theme_.disabledAlpha);
}

void TextInput::setDisplayAsPassword(bool password)
{
    password_ = password;
    refresh();
}

void TextInput::insertText(const std::string& typed)
{
    if (typingAllowed()) {
        setText(text_ + typed);
    }
}

void TextInput::deleteBackward()
{
    if (!typingAllowed() || text_.empty()) {
        return;
    }
    // Steps back over continuation bytes to the start of the last character: in "aé" the end goes
    // from byte 2 to 1, leaving "a".
    std::size_t end = text_.size() - 1;
    while (end > 0 && isContinuation(static_cast<unsigned char>(text_[end]))) {
        --end;
    }
    setText(text_.substr(0, end));
}

void TextInput::enter()
{
    if (enabled_ && onEnter) {
        auto handler = onEnter;
        handler();
    }
}

void TextInput::setSize(double width, double height)
{
    // NaN or an infinite size keeps the old layout, while a negative size becomes 0.
    if (!std::isfinite(width) || !std::isfinite(height)) {
        return;
    }
    width_ = std::max(0.0, width);
    height_ = std::max(0.0, height);
    background_->setSize(width_, height_);
    // Type of size 20 gives a line of 26, which sits at y = 9 in a box 44 high.
    const double lineHeight = theme_.fontSize * 1.3;
    field_->setBoxSize(std::max(0.0, width_ - 2 * kPadding), lineHeight);
    field_->setPosition(kPadding, std::max(0.0, (height_ - lineHeight) / 2));
}

std::shared_ptr<display2d::DisplayObject> TextInput::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable()) {
        return nullptr;
    }
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

void TextInput::refresh()
{
    // Tested ahead of the password flag, so a prompt is shown in plain letters in a password box
    // too.
    if (text_.empty()) {
        field_->setText(prompt_);
        field_->setColour(kPromptColour);
        return;
    }
    if (password_) {
        std::string bullets;
        for (std::size_t i = characterCount(text_); i > 0; --i) {
            bullets += kBullet;
        }
        field_->setText(std::move(bullets));
    } else {
        field_->setText(text_);
    }
    field_->setColour(theme_.textColour);
}

}  // namespace torvane::ui
