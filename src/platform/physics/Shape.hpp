#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

class btCollisionShape;
class btHeightfieldTerrainShape;
class btTriangleMesh;

namespace torvane::physics {

enum class ShapeKind { Box, Sphere, Cone, Cylinder, Capsule, Compound, TriangleMesh, HeightField };

// The sizes a shape was made with, unscaled, in display units; a size the kind lacks is 0.
struct ShapeSize {
    float width = 0;
    float height = 0;
    float depth = 0;
    float radius = 0;
};

// One sub-geometry of a triangle mesh: positions in display units and three indices per
// triangle.
struct MeshPart {
    std::span<const glm::vec3> vertices;
    std::span<const std::uint32_t> indices;
};

// A collision shape, sized in display units. Sizes below kMinSize (0, negative or not a number
// included) become kMinSize, so no degenerate shape reaches Bullet; a flat plane gets a thin
// box. A shape carries the scale of the one body that uses it, so a shape serves one body.
class Shape {
public:
    static constexpr float kMinSize = 1.0f;

    // Boxes are made from full sizes; every shape is centred on its origin, with its height
    // along Y. A capsule's height is its whole height, caps included.
    static std::shared_ptr<Shape> box(float width, float height, float depth);
    static std::shared_ptr<Shape> sphere(float radius);
    static std::shared_ptr<Shape> cone(float radius, float height);
    static std::shared_ptr<Shape> cylinder(float radius, float height);
    static std::shared_ptr<Shape> capsule(float radius, float height);
    // An empty compound; children are added with addChild.
    static std::shared_ptr<Shape> compound();
    // One mesh over every part given (one sub-geometry, or all of a geometry). Null, with a
    // warning, when there is no triangle or an index is out of range. Meant for static bodies:
    // two moving meshes do not collide with each other.
    static std::shared_ptr<Shape> triangleMesh(std::span<const MeshPart> parts);
    // A grid of columns x rows heights (row-major, display units) spanning width along X and
    // depth along Z, centred on the origin in X and Z, heights measured from the origin. Row 0
    // lies at -depth / 2, column 0 at -width / 2. Null, with a warning, on a grid under 2 x 2,
    // a size mismatch or a non-finite value.
    static std::shared_ptr<Shape> heightField(int columns, int rows, std::span<const float> heights, float width,
                                              float depth);

    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    ShapeKind kind() const { return kind_; }
    // Distinct per kind; the body pool builds its keys from it.
    const char* kindName() const;
    ShapeSize size() const { return size_; }
    // Convex shapes are the ones a character can use.
    bool isConvex() const;

    // Places a child at a position (display units) and rotation (degrees). False for a shape
    // that is not a compound, a null child, a non-finite pose or a child that holds this shape.
    bool addChild(std::shared_ptr<Shape> child, const glm::vec3& position, const glm::vec3& rotationDegrees = {});
    std::size_t childCount() const { return children_.size(); }
    const std::vector<std::shared_ptr<Shape>>& children() const { return children_; }

    // Non-finite scales are ignored; each axis is kept at least kMinScale in magnitude, and
    // signs are dropped (Bullet does not mirror shapes).
    static constexpr float kMinScale = 1e-4f;
    void setScale(const glm::vec3& scale);
    glm::vec3 scale() const { return scale_; }

    btCollisionShape& native() { return *native_; }
    const btCollisionShape& native() const { return *native_; }

private:
    Shape(ShapeKind kind, ShapeSize size, std::unique_ptr<btCollisionShape> native);
    bool holds(const Shape* other) const;
    void fitMargin();

    ShapeKind kind_;
    ShapeSize size_;
    glm::vec3 scale_{1.0f};
    std::unique_ptr<btCollisionShape> native_;
    std::vector<std::shared_ptr<Shape>> children_;
    // Data that Bullet reads in place and that must live as long as the shape.
    std::unique_ptr<btTriangleMesh> mesh_;
    std::unique_ptr<btHeightfieldTerrainShape> field_;
    std::vector<float> heights_;
};

}  // namespace torvane::physics
