#pragma once

#include <string_view>

namespace torvane::scene3d {

// An effect a material can carry on top of its shading (fog, reflection, light map; shadows sit
// in their own slot). Materials keep them in order. One method may ride on many materials, so a
// disposed method stays in their lists until each lets go of it, and the renderer skips it.
class MaterialMethod {
public:
    virtual ~MaterialMethod() = default;
    virtual std::string_view kind() const = 0;

    bool disposed() const { return disposed_; }
    virtual void dispose() { disposed_ = true; }

private:
    bool disposed_ = false;
};

}  // namespace torvane::scene3d
