/*
 * Runs the maker stored under a name on each request; empty makers are ignored and unknown names
 * give null.
 */
#include "engine/FactoryTable.hpp"

namespace torvane {

void FactoryTable::add(const std::string& factoryName, Maker maker)
{
    if (maker) {
        makers_.insert_or_assign(factoryName, std::move(maker));
    }
}

GameObjectPtr FactoryTable::make(const std::string& factoryName)
{
    auto it = makers_.find(factoryName);
    return it == makers_.end() ? nullptr : it->second();
}

}  // namespace torvane
