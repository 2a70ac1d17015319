/*
 * Copies an object's slot and generation; a null object leaves both at 0, which the table's lookup
 * answers with nullptr.
 */
#include "platform/js/Handle.hpp"

#include "platform/js/HandleTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane::js {

ObjectHandle::ObjectHandle(const ScriptObject* object)
{
    if (object) {
        slot_ = object->handleSlot();
        generation_ = object->handleGeneration();
    }
}

ScriptObject* ObjectHandle::get() const { return HandleTable::instance().get(slot_, generation_); }

}  // namespace torvane::js
