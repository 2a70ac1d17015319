/*
 * Builds Bullet collision shapes from display-unit sizes and keeps them consistent as they are
 * scaled and nested. The factories clean or reject their input, convert it to physics units and
 * hand the native shape to a Shape. Bullet refers to meshes, height data and child shapes by bare
 * pointer, so the Shape owns them beside the native object. Scaling starts in setScale, which also
 * refits the collision margin; addChild relies on it to bring a new child to the compound's scale
 * before Bullet measures it.
 */
#include "platform/physics/Shape.hpp"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <spdlog/spdlog.h>

#include "platform/physics/Rotation.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {

namespace {

// An infinite size also becomes the minimum, not a very large one.
float sane(float size) { return std::isfinite(size) && size > Shape::kMinSize ? size : Shape::kMinSize; }

// Bullet's default margin, which boxes and cylinders keep inside their extents.
constexpr btScalar kDefaultMargin = btScalar(0.04);

}  // namespace

Shape::Shape(ShapeKind kind, ShapeSize size, std::unique_ptr<btCollisionShape> native)
    : kind_(kind), size_(size), native_(std::move(native))
{}

Shape::~Shape() = default;

std::shared_ptr<Shape> Shape::box(float width, float height, float depth)
{
    const ShapeSize size{sane(width), sane(height), sane(depth), 0};
    // Bullet takes half extents, while size keeps the full ones for size() and fitMargin.
    const glm::vec3 half(size.width / 2, size.height / 2, size.depth / 2);
    std::shared_ptr<Shape> shape(new Shape(ShapeKind::Box, size, std::make_unique<btBoxShape>(Units::toPhysics(half))));
    shape->fitMargin();
    return shape;
}

std::shared_ptr<Shape> Shape::sphere(float radius)
{
    const ShapeSize size{0, 0, 0, sane(radius)};
    return std::shared_ptr<Shape>(
        new Shape(ShapeKind::Sphere, size, std::make_unique<btSphereShape>(Units::toPhysics(size.radius))));
}

std::shared_ptr<Shape> Shape::cone(float radius, float height)
{
    const ShapeSize size{0, sane(height), 0, sane(radius)};
    return std::shared_ptr<Shape>(
        new Shape(ShapeKind::Cone, size,
                  std::make_unique<btConeShape>(Units::toPhysics(size.radius), Units::toPhysics(size.height))));
}

std::shared_ptr<Shape> Shape::cylinder(float radius, float height)
{
    const ShapeSize size{0, sane(height), 0, sane(radius)};
    const glm::vec3 half(size.radius, size.height / 2, size.radius);
    std::shared_ptr<Shape> shape(
        new Shape(ShapeKind::Cylinder, size, std::make_unique<btCylinderShape>(Units::toPhysics(half))));
    shape->fitMargin();
    return shape;
}

std::shared_ptr<Shape> Shape::capsule(float radius, float height)
{
    const ShapeSize size{0, sane(height), 0, sane(radius)};
    // Bullet's height is the straight part between the caps.
    const float straight = std::max(0.0f, size.height - 2 * size.radius);
    return std::shared_ptr<Shape>(
        new Shape(ShapeKind::Capsule, size,
                  std::make_unique<btCapsuleShape>(Units::toPhysics(size.radius), Units::toPhysics(straight))));
}

std::shared_ptr<Shape> Shape::compound()
{
    return std::shared_ptr<Shape>(new Shape(ShapeKind::Compound, {}, std::make_unique<btCompoundShape>()));
}

std::shared_ptr<Shape> Shape::triangleMesh(std::span<const MeshPart> parts)
{
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (const MeshPart& part : parts) {
        // Checked before the loop below, which reads three indices at a time. One bad part rejects
        // the whole mesh, and what was gathered so far is freed on return.
        if (part.indices.size() % 3 != 0) {
            spdlog::warn("triangle mesh: index count {} is not a multiple of 3", part.indices.size());
            return nullptr;
        }
        for (std::size_t i = 0; i < part.indices.size(); i += 3) {
            btVector3 corner[3];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t index = part.indices[i + k];
                if (index >= part.vertices.size() || !Units::finite(part.vertices[index])) {
                    spdlog::warn("triangle mesh: bad vertex {} of {}", index, part.vertices.size());
                    return nullptr;
                }
                // The corners are copied into the mesh, so the caller's spans need to last only
                // for this call.
                corner[k] = Units::toPhysics(part.vertices[index]);
            }
            mesh->addTriangle(corner[0], corner[1], corner[2]);
        }
    }
    if (mesh->getNumTriangles() == 0) {
        spdlog::warn("triangle mesh: no triangles");
        return nullptr;
    }
    auto native = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    std::shared_ptr<Shape> shape(new Shape(ShapeKind::TriangleMesh, {}, std::move(native)));
    // Moving the pointer leaves the mesh at the same address, which the native shape already
    // refers to.
    shape->mesh_ = std::move(mesh);
    return shape;
}

std::shared_ptr<Shape> Shape::heightField(int columns, int rows, std::span<const float> heights, float width,
                                          float depth)
{
    // The minimum of 2 also keeps columns - 1 and rows - 1 from being zero as divisors below. The
    // product is taken in size_t, so a large grid does not overflow int.
    if (columns < 2 || rows < 2 || heights.size() != std::size_t(columns) * std::size_t(rows)) {
        spdlog::warn("height field: {} heights for a {} x {} grid", heights.size(), columns, rows);
        return nullptr;
    }
    if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); })) {
        spdlog::warn("height field: a height is not a number");
        return nullptr;
    }
    const ShapeSize size{sane(width), 0, sane(depth), 0};
    std::vector<float> data(heights.size());
    std::transform(heights.begin(), heights.end(), data.begin(), [](float h) { return float(Units::toPhysics(h)); });
    const auto [low, high] = std::minmax_element(data.begin(), data.end());
    const float minHeight = *low, maxHeight = *high;

    // The field reads the heights in place. Moving data into heights_ later keeps its buffer, so
    // this pointer stays good. The 1 makes Y the up axis.
    auto field = std::make_unique<btHeightfieldTerrainShape>(columns, rows, data.data(), btScalar(minHeight),
                                                             btScalar(maxHeight), 1, false);
    // Bullet spaces grid points one unit apart, so the scaling sets the real spacing: 5 columns
    // over a width of 100 have 4 gaps of 25 each, before conversion to physics units.
    field->setLocalScaling(btVector3(Units::toPhysics(size.width) / btScalar(columns - 1), 1,
                                     Units::toPhysics(size.depth) / btScalar(rows - 1)));
    // Bullet centres the field between its lowest and highest point; the compound puts height 0
    // back on the origin.
    auto holder = std::make_unique<btCompoundShape>();
    btTransform offset = btTransform::getIdentity();
    // With heights from -10 to 30 Bullet puts 10 at its centre and so height 0 at -10; the offset
    // of 10 lifts it back to 0.
    offset.setOrigin(btVector3(0, btScalar((minHeight + maxHeight) / 2), 0));
    holder->addChildShape(offset, field.get());

    std::shared_ptr<Shape> shape(new Shape(ShapeKind::HeightField, size, std::move(holder)));
    shape->field_ = std::move(field);
    shape->heights_ = std::move(data);
    return shape;
}

const char* Shape::kindName() const
{
    switch (kind_) {
    case ShapeKind::Box: return "box";
    case ShapeKind::Sphere: return "sphere";
    case ShapeKind::Cone: return "cone";
    case ShapeKind::Cylinder: return "cylinder";
    case ShapeKind::Capsule: return "capsule";
    case ShapeKind::Compound: return "compound";
    case ShapeKind::TriangleMesh: return "mesh";
    case ShapeKind::HeightField: return "heightfield";
    }
    return "shape";
}

bool Shape::isConvex() const { return native_->isConvex(); }

// Searches the whole tree below this shape. addChild uses it to refuse cycles: if A holds B, then
// B cannot take A, nor can a shape take itself.
bool Shape::holds(const Shape* other) const
{
    if (this == other) return true;
    return std::any_of(children_.begin(), children_.end(), [&](const auto& child) { return child->holds(other); });
}

bool Shape::addChild(std::shared_ptr<Shape> child, const glm::vec3& position, const glm::vec3& rotationDegrees)
{
    if (kind_ != ShapeKind::Compound || !child || child->holds(this) || !Units::finite(position) ||
        !Units::finite(rotationDegrees))
        return false;
    btTransform pose(Rotation::fromDegrees(rotationDegrees), Units::toPhysics(position));
    // A child joins at the compound's current scale, as if it had been there from the start.
    pose.setOrigin(pose.getOrigin() * native_->getLocalScaling());
    // Must come before addChildShape, which measures the child's bounds as it joins.
    child->setScale(child->scale() * scale_);
    static_cast<btCompoundShape&>(*native_).addChildShape(pose, &child->native());
    children_.push_back(std::move(child));
    return true;
}

void Shape::setScale(const glm::vec3& scale)
{
    if (!Units::finite(scale)) return;
    // An axis of -2 becomes 2 and 0 becomes kMinScale. Zero must not get through, because a Bullet
    // compound divides by its old scaling when it is given a new one.
    auto floor = [](float s) { return std::abs(s) < kMinScale ? kMinScale : std::abs(s); };
    scale_ = {floor(scale.x), floor(scale.y), floor(scale.z)};
    // The new scale replaces the old one and does not multiply it. For a compound, Bullet passes
    // on the ratio: a child at 2 goes to 6 when the compound goes from 1 to 3.
    native_->setLocalScaling(Units::toBullet(scale_));
    if (kind_ == ShapeKind::Compound) {
        // Bullet scales the children through their own scaling; keep our record of it.
        for (auto& child : children_) child->scale_ = Units::toGlm(child->native().getLocalScaling());
        static_cast<btCompoundShape&>(*native_).recalculateLocalAabb();
    }
    // Comes last, as the margin depends on the scaled extents.
    fitMargin();
}

void Shape::fitMargin()
{
    // Boxes and cylinders keep their margin inside their extents: a thin or small one gets a
    // margin that fits, so its extents never turn negative.
    if (kind_ != ShapeKind::Box && kind_ != ShapeKind::Cylinder) return;
    const glm::vec3 half = kind_ == ShapeKind::Box ? glm::vec3(size_.width / 2, size_.height / 2, size_.depth / 2)
                                                   : glm::vec3(size_.radius, size_.height / 2, size_.radius);
    // Starts from the unscaled sizes each time, so repeated scaling does not add up.
    const glm::vec3 extent = half * scale_;
    const float smallest = std::min({extent.x, extent.y, extent.z});
    // At most half the smallest half extent: 0.02 in physics units gives a margin of 0.01, while
    // from 0.08 upwards the default 0.04 applies.
    const btScalar margin = std::min(kDefaultMargin, Units::toPhysics(smallest) * btScalar(0.5));
    native_->setMargin(margin);
}

}  // namespace torvane::physics
