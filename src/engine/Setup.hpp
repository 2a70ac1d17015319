#pragma once

#include "platform/js/ScriptObject.hpp"

#include <cstdint>
#include <optional>

namespace torvane {

class TorvaneEngine;

// `engine.setup`: the game's settings. Most members forward to the engine; `Reset` runs at the
// end of start-up and in every `Clean`, so each run starts from the defaults.
class Setup final : public js::ScriptObject {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    explicit Setup(TorvaneEngine& engine) : engine_(engine) {}

    void Reset();

    void setFrameRate(double fps);  // write-only; NaN ignored, clamped to 30..60
    void setShowAds(bool) {}        // write-only; accepted and ignored

    bool enableShadowsOnMobile = true;
    bool enableLightsOnMobile = true;

    std::optional<bool> physicsAutoSpeed() const;
    void setPhysicsAutoSpeed(std::optional<bool> value);
    // The setting as a script gives it: null leaves it unset; false, 0, "false" and "0" turn
    // automatic speed off; any other value leaves it on.
    static std::optional<bool> AutoSpeedFrom(const js::Value& v);
    bool hideBar() const;
    void setHideBar(bool value);
    bool keepAspectRatio() const;
    void setKeepAspectRatio(bool value);
    bool forceFullScreen() const;
    void setForceFullScreen(bool value);
    std::uint32_t backgroundColor() const;
    void setBackgroundColor(std::uint32_t rgb);
    bool muteSound() const;
    void setMuteSound(bool value);
    bool mobilePortrait() const;
    void setMobilePortrait(bool value);
    bool enableVSync() const;
    void setEnableVSync(bool value);

private:
    TorvaneEngine& engine_;
};

}  // namespace torvane
