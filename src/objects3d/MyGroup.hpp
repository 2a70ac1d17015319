#pragma once

#include "objects3d/MyMesh.hpp"

namespace torvane {

// An empty mesh that holds other objects; its bounds take in its children's.
class MyGroup : public MyMesh {
public:
    MyGroup();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    void UpdateBounds() override;
};

}  // namespace torvane
