/*
 * Drops the object's stash entry unless the heap went first.
 */
#include "platform/js/ObjectRef.hpp"

#include "platform/js/Heap.hpp"

namespace torvane::js {

ObjectRef::~ObjectRef()
{
    if (Heap* heap = link_->heap) heap->unreference(key_);
}

}  // namespace torvane::js
