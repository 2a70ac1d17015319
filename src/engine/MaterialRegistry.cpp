/*
 * Keeps one material record per node id and hands the same record out again after a reset. A new
 * record comes from the factory, takes its texts from the project script and is then initialised;
 * lookups answer null for an unknown key.
 */
#include "engine/MaterialRegistry.hpp"

#include "engine/services/ObjectFactory.hpp"
#include "engine/services/ProjectScript.hpp"

namespace torvane {

GameObjectPtr MaterialRegistry::add(int id, ObjectFactory* factory, const ProjectScript* xmlScript)
{
    // Records outlive a clean that keeps caches; the same node finds its record again.
    if (auto it = materialList_.find(id); it != materialList_.end()) {
        it->second->invoke("Reset");
        return it->second;
    }
    GameObjectPtr material = factory ? factory->make("material") : nullptr;
    if (!material) {
        // Nothing is stored here, so a later call with this id tries the factory again.
        return nullptr;
    }
    if (xmlScript) {
        if (const auto attributes = xmlScript->nodeAttributes(id)) {
            // Set before Init, which can then read them; a missing attribute is left untouched.
            for (const char* key : {"picture", "color", "name"}) {
                if (auto found = attributes->find(key); found != attributes->end()) {
                    material->setText(key, found->second);
                }
            }
        }
    }
    // Stored before Init runs, so a lookup by id made during it finds the record.
    materialList_[id] = material;
    material->call(Operation::Init);
    return material;
}

GameObjectPtr MaterialRegistry::byId(int id) const
{
    auto it = materialList_.find(id);
    return it == materialList_.end() ? nullptr : it->second;
}

GameObjectPtr MaterialRegistry::byName(const std::string& name) const
{
    auto it = materialListByName_.find(name);
    return it == materialListByName_.end() ? nullptr : it->second;
}

void MaterialRegistry::clear()
{
    materialList_.clear();
    materialListByName_.clear();
}

}  // namespace torvane
