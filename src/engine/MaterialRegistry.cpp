#include "engine/MaterialRegistry.hpp"

#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane {

void MaterialRegistry::add(const std::string& name, std::shared_ptr<scene3d::Material> material)
{
    if (material) {
        materials_.insert_or_assign(name, std::move(material));
    }
}

void MaterialRegistry::remove(const std::string& name)
{
    materials_.erase(name);
}

std::shared_ptr<scene3d::Material> MaterialRegistry::byName(const std::string& name) const
{
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

std::shared_ptr<scene3d::Material> MaterialRegistry::modelMaterial(const std::shared_ptr<scene3d::Material>& material,
                                                                   bool animated)
{
    if (!material || material == scene3d::DefaultMaterial::material()) {
        return std::make_shared<scene3d::TextureMaterial>(scene3d::DefaultMaterial::texture(), /*smooth=*/false,
                                                          /*repeat=*/false, /*mipmap=*/false);
    }
    if (animated) {
        if (auto* textured = dynamic_cast<scene3d::TextureMaterial*>(material.get())) {
            auto copy = std::make_shared<scene3d::TextureMaterial>(textured->texture(), textured->smooth(),
                                                                   textured->repeat(), textured->mipmap());
            copy->setName(textured->name());
            return copy;
        }
    }
    return material;
}

}  // namespace torvane
