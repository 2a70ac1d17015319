#pragma once

namespace torvane::scene3d {

// Drives a mesh's vertices over time (skeleton animation comes with model import). A mesh only
// holds the slot; the engine advances what sits in it.
class Animator {
public:
    virtual ~Animator() = default;
    virtual void update(double timeMs) = 0;
};

}  // namespace torvane::scene3d
