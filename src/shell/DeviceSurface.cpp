/*
 * Resets the viewport before the clear and before the present hook, since drawing in between may
 * narrow it.
 */
#include "shell/DeviceSurface.hpp"

namespace torvane {

void DeviceSurface::clear()
{
    device_.resetViewport();
    device_.clearRgb(clearColor_);
}

void DeviceSurface::present()
{
    if (beforePresent) {
        device_.resetViewport();
        beforePresent();
    }
    device_.present();
    ++presents_;
}

}  // namespace torvane
