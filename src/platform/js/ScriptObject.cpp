/*
 * Gives a C++ object its handle for as long as it lives, and answers by-name questions from script
 * through the class table its derived class supplies.
 */
#include "platform/js/ScriptObject.hpp"

#include "platform/js/ClassTable.hpp"
#include "platform/js/HandleTable.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::js {

ScriptObject::ScriptObject()
{
    // The derived constructors have not run yet: classTable() is still pure virtual here and must
    // not be reached through this pointer.
    const HandleTable::Id id = HandleTable::instance().acquire(this);
    slot_ = id.slot;
    generation_ = id.generation;
}

ScriptObject::~ScriptObject()
{
    HandleTable::instance().release(slot_);
    if (wrapperHeap_) Heap::forgetWrapper(slot_, generation_);
}

Value ScriptObject::wrapper(Heap& heap) { return heap.wrap(*this); }

bool ScriptObject::hasMember(std::string_view name) const { return classTable().hasMember(name); }

bool ScriptObject::hasOperation(std::string_view name) const { return classTable().hasMethod(name); }

Value ScriptObject::getProperty(std::string_view name) { return classTable().getProperty(*this, name); }

bool ScriptObject::setProperty(std::string_view name, const Value& value)
{
    return classTable().setProperty(*this, name, value);
}

}  // namespace torvane::js
