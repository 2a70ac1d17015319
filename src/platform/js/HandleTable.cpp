#include "platform/js/HandleTable.hpp"

namespace torvane::js {

HandleTable& HandleTable::instance()
{
    // Never destroyed: objects that die during static destruction still release their slot.
    static auto* table = new HandleTable;
    return *table;
}

HandleTable::Id HandleTable::acquire(ScriptObject* object)
{
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    entries_[slot].object = object;
    return {slot, entries_[slot].generation};
}

void HandleTable::release(std::uint32_t slot)
{
    Entry& e = entries_[slot];
    e.object = nullptr;
    // Generation 0 is what a default handle carries; skip it when the counter wraps.
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(slot);
}

ScriptObject* HandleTable::get(std::uint32_t slot, std::uint32_t generation) const
{
    if (slot == 0 || slot >= entries_.size()) return nullptr;
    const Entry& e = entries_[slot];
    return e.generation == generation ? e.object : nullptr;
}

}  // namespace torvane::js
