#pragma once

#include "platform/scene3d/Geometry.hpp"

namespace torvane::scene3d {

// Base of the generated shapes: parameter setters that validate and mark the vertices stale.
class PrimitiveGeometry : public Geometry {
public:
    // Segment counts are whole numbers kept within these limits, whatever a caller asks for, so a
    // hostile value cannot ask for billions of vertices.
    static constexpr int kMaxSegments = 1024;

protected:
    PrimitiveGeometry() { invalidate(); }
    // A length must be finite and not negative.
    bool setLength(float& field, float value);
    bool setSegments(int& field, float value, int minimum);
};

}  // namespace torvane::scene3d
