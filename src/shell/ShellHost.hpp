#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/codec/Bytes.hpp"

namespace torvane {

// The view's rectangle on the stage, in stage pixels.
struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// What the player shell needs of the platform: the stage's size and looks, the file beside the
// player and leaving the application. The desktop player implements it on the SDL stage;
// tests on plain fields.
class ShellHost {
public:
    // Bytes of a file, or nullopt with the loader's error text.
    using FileResult = std::function<void(std::optional<codec::Bytes> bytes, const std::string& error)>;

    virtual ~ShellHost() = default;

    virtual int stageWidth() const = 0;
    virtual int stageHeight() const = 0;
    virtual void setStageColor(std::uint32_t rgb) = 0;
    virtual void setVsync(bool enabled) = 0;
    virtual void setPortrait(bool portrait) = 0;
    // Where the 3D view and the render surface draw on the stage.
    virtual void placeView(const ViewRect& rect) = 0;
    // Loads a file relative to the application; answers later, never inside the call.
    virtual void loadFile(const std::string& name, FileResult done) = 0;
    // Leaves the application.
    virtual void exit() = 0;
};

}  // namespace torvane
