#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/LightRegistry.hpp"
#include "platform/scene3d/LightPicker.hpp"

namespace torvane {

// A `lightPicker` text as scripts give it: light names between commas, looked up by name.
class PickedLights {
public:
    // Not trimmed: a name is whatever stands between the commas.
    static std::vector<std::string> splitNames(const std::string& text);
    // The registered lights among `names`, in their order; none of them registered yet gives
    // no picker, so that the next Init tries again.
    static std::shared_ptr<scene3d::LightPicker> pickerFor(const LightRegistry& lights, const std::string& names);
};

}  // namespace torvane
