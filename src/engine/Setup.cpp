/*
 * Carries the game's settings between script and engine. Most getters and setters pass straight
 * through to the engine, which holds the value, while the two mobile flags are stored in the
 * object itself. The class table gives scripts their names for these members, and a reset writes
 * the defaults through the same setters that scripts use.
 */
#include "engine/Setup.hpp"

#include <algorithm>
#include <cmath>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

// Full screen, background colour, mute, portrait and vertical sync are not touched here; the
// engine's `cleanNow` sets the first two and vertical sync itself, so mute and portrait keep their
// values.
void Setup::Reset()
{
    setFrameRate(60);
    enableShadowsOnMobile = true;
    enableLightsOnMobile = true;
    setPhysicsAutoSpeed(std::nullopt);
    setHideBar(false);
    setKeepAspectRatio(true);
}

void Setup::setFrameRate(double fps)
{
    // NaN must be caught first: it compares false with both bounds, so `std::clamp` would hand it
    // on to the stage.
    if (std::isnan(fps)) {
        return;
    }
    // A request for 144 gives 60 and one for 10 gives 30.
    engine_.stage().setFrameRate(std::clamp(fps, 30.0, 60.0));
}

std::optional<bool> Setup::physicsAutoSpeed() const { return engine_.physicsAutoSpeed; }
void Setup::setPhysicsAutoSpeed(std::optional<bool> value) { engine_.physicsAutoSpeed = value; }
bool Setup::hideBar() const { return engine_.hideBar(); }
void Setup::setHideBar(bool value) { engine_.setHideBar(value); }
bool Setup::keepAspectRatio() const { return engine_.keepAspectRatio; }
void Setup::setKeepAspectRatio(bool value) { engine_.keepAspectRatio = value; }
bool Setup::forceFullScreen() const { return engine_.forceFullScreen; }
void Setup::setForceFullScreen(bool value) { engine_.forceFullScreen = value; }
std::uint32_t Setup::backgroundColor() const { return engine_.backgroundColor(); }
void Setup::setBackgroundColor(std::uint32_t rgb) { engine_.setBackgroundColor(rgb); }
bool Setup::muteSound() const { return engine_.muteSound(); }
void Setup::setMuteSound(bool value) { engine_.setMuteSound(value); }
bool Setup::mobilePortrait() const { return engine_.isMobilePortrait; }
void Setup::setMobilePortrait(bool value) { engine_.SetMobilePortrait(value); }
bool Setup::enableVSync() const { return engine_.vsyncEnable; }
void Setup::setEnableVSync(bool value) { engine_.SetVsyncEnable(value); }

}  // namespace torvane

namespace torvane {

std::optional<bool> Setup::AutoSpeedFrom(const js::Value& v)
{
    // Null stays apart from false: the engine's world step uses the fixed step only for an
    // explicit false.
    if (v.isNullish()) {
        return std::nullopt;
    }
    // A project writes the setting as a number or a word: 0 and "false" turn it off as false does.
    if (v.isBoolean() || v.isNumber()) {
        return v.toBoolean();
    }
    const std::string text = v.toString();
    // The match is exact, so "False" with a capital counts as on.
    return !(text == "false" || text == "0");
}

const js::ClassTable& Setup::table()
{
    // Built once, on the first call, and shared by all later ones.
    static const js::ClassTable t =
        js::ClassBuilder<Setup>("Setup")
            .writeOnly("frameRate", &Setup::setFrameRate)
            .field("enableShadowsOnMobile", &Setup::enableShadowsOnMobile)
            .field("enableLightsOnMobile", &Setup::enableLightsOnMobile)
            .property(
                "physicsAutoSpeed",
                [](Setup& s) { return s.physicsAutoSpeed() ? js::Value(*s.physicsAutoSpeed()) : js::Value::null(); },
                [](Setup& s, js::Value v) { s.setPhysicsAutoSpeed(AutoSpeedFrom(v)); })
            .property("hideBar", &Setup::hideBar, &Setup::setHideBar)
            .property("keepAspectRatio", &Setup::keepAspectRatio, &Setup::setKeepAspectRatio)
            .writeOnly("showAds", &Setup::setShowAds)
            .property("forceFullScreen", &Setup::forceFullScreen, &Setup::setForceFullScreen)
            .property("backgroundColor", &Setup::backgroundColor, &Setup::setBackgroundColor)
            .property("muteSound", &Setup::muteSound, &Setup::setMuteSound)
            .property("mobilePortrait", &Setup::mobilePortrait, &Setup::setMobilePortrait)
            .property("enableVSync", &Setup::enableVSync, &Setup::setEnableVSync)
            .method("Reset", &Setup::Reset)
            .build();
    return t;
}

}  // namespace torvane
