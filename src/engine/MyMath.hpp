#pragma once

#include <functional>
#include <optional>
#include <random>

#include <glm/vec3.hpp>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

// `engine.math`: the math functions of project values. Angles given to it are degrees; the
// inverse functions answer radians. It also offers the value syntax's missing operators (div,
// mod) and the 3D view's unprojection.
class MyMath final : public js::ScriptObject {
public:
    static constexpr double rad2an = 0.017453292519943295;  // pi / 180

    // The 3D point under view point (x, y) at depth z; nullopt while no 3D view exists.
    using Unproject = std::function<std::optional<glm::dvec3>(double x, double y, double z)>;

    explicit MyMath(Unproject unproject = {});

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // Nearest integer, halves toward positive infinity.
    static double round(double x);
    // Largest / smallest of all arguments; NaN when any is NaN.
    static double max(const js::CallArgs& args);
    static double min(const js::CallArgs& args);
    // Remainder of a / b with the sign of a.
    static double mod(double a, double b);
    // The script dialect's power (1 to the power NaN or Infinity is NaN).
    static double pow(double a, double b);
    static double distance(const js::CallArgs& args);
    // Radians between two vectors given as six numbers; NaN when either has no length or a NaN.
    static double angleBetween(const js::CallArgs& args);

    double random();
    js::Value unproject(const js::CallArgs& args) const;

private:
    Unproject unproject_;
    std::mt19937_64 unseeded_;
};

}  // namespace torvane
