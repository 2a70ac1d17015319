#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Stage.hpp"
#include "overlay/Fade.hpp"
#include "overlay/MySprite.hpp"
#include "platform/display2d/TextField.hpp"

namespace torvane {

// The engine's one message line: a large centred text that fades in when given a text and
// fades out by itself a time after the last one. Its fades and timer run on the application's
// own timing, whatever the layer's drawing state.
class MyMessage : public MySprite {
public:
    static constexpr double kFadeMs = 500;
    static constexpr double kDefaultTimeOut = 5000;
    static constexpr double kWidth = 500;

    MyMessage(Stage& stage, TorvaneEngine* engine = nullptr);
    ~MyMessage() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return field_; }
    const std::shared_ptr<display2d::TextField>& field() const { return field_; }

    std::string text() const { return field_ ? field_->text() : std::string(); }
    void setText(const std::string& text);
    double timeOut() const { return timeOut_; }
    void setTimeOut(double ms);
    std::string fontName() const { return field_ ? field_->fontName() : std::string(); }
    void setFontName(const std::string& family);
    double fontSize() const { return field_ ? field_->fontSize() : 0.0; }
    void setFontSize(double size);
    double color() const { return field_ ? field_->colour() : 0.0; }
    // A value that is not a number is ignored.
    void setColor(const js::Value& value);
    bool bold() const { return field_ && field_->bold(); }
    void setBold(bool bold);
    bool shadow() const { return shadow_; }
    void setShadow(bool shadow);

    double textAlpha() const { return field_ ? field_->alpha() : 0.0; }
    bool textVisible() const { return field_ && field_->visible(); }
    bool fading() const { return fade_.playing(); }

    void redraw() override;
    void addedToLayer() override;
    void Clear();
    void destroy();
    // The line outlives a game's `remove`: it is cleared and taken off its layer, ready for the
    // next `message` command.
    void Remove() override;
    void dispose() override;

private:
    void restart();
    void fadeTo(double target);
    void applyShadow();

    Stage& stage_;
    std::shared_ptr<display2d::TextField> field_;
    double timeOut_ = kDefaultTimeOut;
    bool shadow_ = true;
    Fade fade_;
    Stage::TimerId hideTimer_ = 0;
};

}  // namespace torvane
