#pragma once

#include <cstdint>
#include <vector>

namespace torvane::js {

class ScriptObject;

// The process-wide table behind ObjectHandle: one slot per live ScriptObject. Destroying an
// object bumps its slot's generation, so every handle to it reads as released, and the slot is
// reused later under the new generation. Slot 0 is never used: a default handle is empty.
// Single-threaded, like everything that scripts reach.
class HandleTable {
public:
    struct Id {
        std::uint32_t slot;
        std::uint32_t generation;
    };

    static HandleTable& instance();

    Id acquire(ScriptObject* object);
    void release(std::uint32_t slot);
    ScriptObject* get(std::uint32_t slot, std::uint32_t generation) const;

private:
    struct Entry {
        ScriptObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Entry> entries_ = std::vector<Entry>(1);
    std::vector<std::uint32_t> free_;
};

}  // namespace torvane::js
