#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/scene3d/Material.hpp"

namespace torvane {

// `materialList`: the surface material of each named material record, the last registration
// under a name winning. Objects name their material in `texture` and find it here.
class MaterialRegistry {
public:
    void add(const std::string& name, std::shared_ptr<scene3d::Material> material);
    void remove(const std::string& name);
    // Null for a name no record carries.
    std::shared_ptr<scene3d::Material> byName(const std::string& name) const;
    void clear() { materials_.clear(); }

    // The per-object rule: the shared default becomes a fresh texture material on the default
    // picture (no mipmaps, no smoothing), so one object's changes never reach another; a texture
    // material handed to an animated object becomes its own copy on the same picture; anything
    // else is used as it is.
    static std::shared_ptr<scene3d::Material> modelMaterial(const std::shared_ptr<scene3d::Material>& material,
                                                            bool animated);

private:
    std::map<std::string, std::shared_ptr<scene3d::Material>> materials_;
};

}  // namespace torvane
