/*
 * Splits a comma-separated text into light names and gathers the registered lights they stand for
 * into one picker.
 */
#include "engine/PickedLights.hpp"

#include "platform/scene3d/Light.hpp"

namespace torvane {

std::vector<std::string> PickedLights::splitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // After the last comma the length passed exceeds what is left, so substr stops at the end
        // of the text. "a,,b" gives "a", "" and "b".
        names.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return names;
        }
        start = comma + 1;
    }
}

std::shared_ptr<scene3d::LightPicker> PickedLights::pickerFor(const LightRegistry& lights, const std::string& names)
{
    std::vector<std::shared_ptr<scene3d::Light>> picked;
    for (const std::string& name : splitNames(names)) {
        // The cast gives null both for an unknown name and for an entry that is not a scene3d
        // light, and both are skipped.
        if (auto light = std::dynamic_pointer_cast<scene3d::Light>(lights.lightByName(name))) {
            picked.push_back(std::move(light));
        }
    }
    return picked.empty() ? nullptr : std::make_shared<scene3d::LightPicker>(std::move(picked));
}

}  // namespace torvane
