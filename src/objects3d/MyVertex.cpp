/*
 * Reads and writes one vertex in a sub-geometry's flat position and normal arrays. Get copies
 * three numbers into a member vector, the caller changes that vector, and Update writes it back,
 * so Get has to come first. Scripts handle plain objects that mirror the vectors, and the script
 * form of Update copies the object into the vector before writing.
 */
#include "objects3d/MyVertex.hpp"

#include <cmath>

#include "platform/js/Heap.hpp"
#include "platform/scene3d/SubGeometry.hpp"

namespace torvane {

MyVertex::MyVertex(std::shared_ptr<scene3d::SubGeometry> subGeometry, int position, int meshNumber)
    : subGeometry_(std::move(subGeometry)), position_(position), meshNumber_(meshNumber)
{}

bool MyVertex::isValid() const
{
    // position_ counts floats, not vertices: position 3 reads elements 3 to 5 and needs at least 6
    // floats. The sign test must precede the cast, which would turn -1 into a huge number.
    return subGeometry_ && position_ >= 0 && subGeometry_->positions().size() > std::size_t(position_) + 2;
}

glm::vec3& MyVertex::Get()
{
    // Each call overwrites the shared vector, so a second Get before Update discards the caller's
    // changes.
    positionVector_ = glm::vec3(0.0f);
    if (isValid()) {
        const auto& p = subGeometry_->positions();
        positionVector_ = glm::vec3(p[position_], p[position_ + 1], p[position_ + 2]);
    }
    return positionVector_;
}

glm::vec3& MyVertex::GetNormal()
{
    normalVector_ = glm::vec3(0.0f);
    // Normals are an array of their own, so a valid position does not prove that a normal exists
    // there.
    if (isValid() && subGeometry_->normals().size() > std::size_t(position_) + 2) {
        const auto& n = subGeometry_->normals();
        normalVector_ = glm::vec3(n[position_], n[position_ + 1], n[position_ + 2]);
    }
    return normalVector_;
}

void MyVertex::Update()
{
    if (!isValid()) {
        return;
    }
    // The edit is made on a full copy because setPositions takes the whole array, so moving one
    // vertex costs time in proportion to all of them.
    std::vector<float> p = subGeometry_->positions();
    p[position_] = positionVector_.x;
    p[position_ + 1] = positionVector_.y;
    p[position_ + 2] = positionVector_.z;
    subGeometry_->setPositions(std::move(p));
}

js::Value MyVertex::scriptVector(js::Value& cache, const glm::vec3& v)
{
    js::Heap* heap = js::Heap::current();
    if (!heap) {
        return js::Value::null();
    }
    if (!cache.isObject()) {
        cache = heap->makeObject();
    }
    cache.set("x", double(v.x));
    cache.set("y", double(v.y));
    cache.set("z", double(v.z));
    return cache;
}

const js::ClassTable& MyVertex::table()
{
    using C = MyVertex;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyVertex");
        b.readOnly("isValid", &C::isValid)
            .readOnly("position", [](C& c) { return c.position_; })
            .readOnly("meshNumber", [](C& c) { return c.meshNumber_; })
            .method("Get", [](C& c) { return c.scriptVector(c.positionObject_, c.Get()); })
            .method("GetNormal", [](C& c) { return c.scriptVector(c.normalObject_, c.GetNormal()); })
            .method("Update", [](C& c) {
                // What the script wrote into the vector it was given goes back into the data.
                if (c.positionObject_.isObject()) {
                    const double v[3] = {c.positionObject_.get("x").toNumber(), c.positionObject_.get("y").toNumber(),
                                         c.positionObject_.get("z").toNumber()};
                    // One NaN or infinite coordinate rejects all three, and the vector is then
                    // written as it last stood.
                    if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])) {
                        c.positionVector_ = glm::vec3(v[0], v[1], v[2]);
                    }
                }
                c.Update();
            });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
