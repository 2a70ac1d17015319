#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

namespace scene3d {
class SubGeometry;
}

// A handle on one vertex of a sub-geometry, as the gizmo drags it: read it, move it, write it
// back. Reads reuse one position vector and one normal vector per handle.
class MyVertex : public js::ScriptObject {
public:
    explicit MyVertex(std::shared_ptr<scene3d::SubGeometry> subGeometry = nullptr, int position = 0,
                      int meshNumber = 0);

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // The sub-geometry and its vertex data exist and hold the three numbers at `position`.
    bool isValid() const;
    // The position at `position`, (0, 0, 0) when not valid; the same vector each time.
    glm::vec3& Get();
    glm::vec3& GetNormal();
    // Writes the position vector back and has the vertex data uploaded again.
    void Update();

    const std::shared_ptr<scene3d::SubGeometry>& subGeometry() const { return subGeometry_; }
    int position() const { return position_; }
    int meshNumber() const { return meshNumber_; }

private:
    js::Value scriptVector(js::Value& cache, const glm::vec3& v);

    std::shared_ptr<scene3d::SubGeometry> subGeometry_;
    int position_ = 0;
    int meshNumber_ = 0;
    glm::vec3 positionVector_{0.0f};
    glm::vec3 normalVector_{0.0f};
    // The script's views of the two vectors: one object each, so two reads are the same object.
    js::Value positionObject_;
    js::Value normalObject_;
};

}  // namespace torvane
