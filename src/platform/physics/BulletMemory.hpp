#pragma once

namespace torvane::physics {

// Where Bullet keeps its objects. Bullet's step walks every body and shape each time; made
// one by one among a game's other objects they lie scattered over the heap, which alone made
// a step a fifth slower than Bullet's own with its objects made in a row. Small blocks (bodies,
// shapes, proxies) therefore come from slabs of one size each, so what was made in turn lies
// side by side; large ones from the heap. Freed blocks are used again, never given back.
// Under the address sanitizer Bullet keeps the heap, so that every block stays checked.
class BulletMemory {
public:
    // Once per process, before Bullet's first block; later calls do nothing.
    static void install();
};

}  // namespace torvane::physics
