#pragma once

namespace torvane {

namespace js {
class ClassTable;
class Heap;
}  // namespace js

// What scripts see of the engine: the `TorvaneEngine` class table and the globals beside it.
class EngineClassTable {
public:
    static const js::ClassTable& table();
    // Makes `TorvaneEngine.GetEngine` and `PlayStatus` script globals of `heap`.
    static void installGlobals(js::Heap& heap);
};

}  // namespace torvane
