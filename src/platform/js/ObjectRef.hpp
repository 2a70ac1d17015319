#pragma once

#include <cstdint>
#include <memory>

namespace torvane::js {

class Heap;

// What a heap's object references share: cleared when the heap goes, so a Value that outlives
// its heap reads as undefined instead of touching freed memory.
struct HeapLink {
    Heap* heap = nullptr;
};

// One reference that keeps a heap object alive: an entry in the heap's stash, dropped when the
// last Value holding it goes.
class ObjectRef {
public:
    ObjectRef(std::shared_ptr<HeapLink> link, void* object, std::uint32_t key)
        : link_(std::move(link)), object_(object), key_(key)
    {}
    ~ObjectRef();
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;

    Heap* heap() const { return link_->heap; }
    const HeapLink* link() const { return link_.get(); }
    void* object() const { return object_; }  // the heap pointer, stable while referenced

private:
    std::shared_ptr<HeapLink> link_;
    void* object_;
    std::uint32_t key_;
};

}  // namespace torvane::js
