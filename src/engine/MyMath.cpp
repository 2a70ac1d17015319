/*
 * Gives scripts a table of math functions, most of them thin wrappers over the standard library.
 * The rest are static helpers for rounding, extremes, powers and vectors, which need no object
 * state. Only the random generator and the unprojection function belong to the object.
 */
#include "engine/MyMath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace torvane {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reads three consecutive arguments as x, y and z, so two vectors take arguments 0 to 2 and 3 to
// 5.
glm::dvec3 vectorAt(const js::CallArgs& args, std::size_t first)
{
    return {args[first].toNumber(), args[first + 1].toNumber(), args[first + 2].toNumber()};
}

}  // namespace

// The function may be empty; unproject() then throws. Seeding from the random device means a
// sequence is not meant to be repeated.
MyMath::MyMath(Unproject unproject) : unproject_(std::move(unproject)), unseeded_(std::random_device{}()) {}

const js::ClassTable& MyMath::table()
{
    using M = MyMath;
    // Only sin, cos and tan convert from degrees: sin(30) takes the sine of about 0.5236 and gives
    // 0.5, but asin(0.5) gives back 0.5236, not 30.
    static const js::ClassTable t =
        js::ClassBuilder<M>("MyMath")
            .method("PI", [](M&) { return std::numbers::pi; })
            .method("E", [](M&) { return std::numbers::e; })
            .method("sin", [](M&, double a) { return std::sin(a * rad2an); })
            .method("cos", [](M&, double a) { return std::cos(a * rad2an); })
            .method("tan", [](M&, double a) { return std::tan(a * rad2an); })
            .method("asin", [](M&, double x) { return std::asin(x); })
            .method("acos", [](M&, double x) { return std::acos(x); })
            .method("atan", [](M&, double x) { return std::atan(x); })
            .method("atan2", [](M&, double y, double x) { return std::atan2(y, x); })
            .method("abs", [](M&, double x) { return std::fabs(x); })
            .method("floor", [](M&, double x) { return std::floor(x); })
            .method("ceil", [](M&, double x) { return std::ceil(x); })
            .method("sqrt", [](M&, double x) { return std::sqrt(x); })
            .method("exp", [](M&, double x) { return std::exp(x); })
            .method("log", [](M&, double x) { return std::log(x); })
            .method("round", [](M&, double x) { return round(x); })
            .method("max", [](M&, const js::CallArgs& a) { return max(a); })
            .method("min", [](M&, const js::CallArgs& a) { return min(a); })
            .method("div", [](M&, double a, double b) { return a / b; })
            .method("mul", [](M&, double a, double b) { return a * b; })
            .method("mod", [](M&, double a, double b) { return mod(a, b); })
            .method("pow", [](M&, double a, double b) { return pow(a, b); })
            .method("random", &M::random)
            .method("unproject", &M::unproject)
            .method("distance", [](M&, const js::CallArgs& a) { return distance(a); })
            .method("angleBetween", [](M&, const js::CallArgs& a) { return angleBetween(a); })
            .build();
    return t;
}

double MyMath::round(double x)
{
    // NaN and the infinities come back unchanged.
    if (!std::isfinite(x)) return x;
    // floor(x + 0.5) would round 0.49999999999999994 up.
    const double down = std::floor(x);
    // 2.5 has down 2 and a rest of 0.5, so it gives 3; -2.5 has down -3 and the same rest, so it
    // gives -2.
    return x - down >= 0.5 ? down + 1 : down;
}

double MyMath::max(const js::CallArgs& args)
{
    // With no arguments this start value is the result.
    double best = -std::numeric_limits<double>::infinity();
    for (const js::Value& v : args.all()) {
        const double n = v.toNumber();
        // std::max would drop a NaN, because comparing with it is false, so it has to end the
        // search here.
        if (std::isnan(n)) return nan;
        best = std::max(best, n);
    }
    return best;
}

double MyMath::min(const js::CallArgs& args)
{
    // Mirrors max(): positive infinity is the answer for no arguments.
    double best = std::numeric_limits<double>::infinity();
    for (const js::Value& v : args.all()) {
        const double n = v.toNumber();
        if (std::isnan(n)) return nan;
        best = std::min(best, n);
    }
    return best;
}

// -7 and 3 give -1, and 7 and -3 give 1; a divisor of 0 gives NaN.
double MyMath::mod(double a, double b) { return std::fmod(a, b); }

double MyMath::pow(double a, double b)
{
    // std::pow answers 1 for a base of 1 even when the exponent is NaN.
    if (std::isnan(b)) return nan;
    // std::pow would answer 1 here, for a base of -1 as well.
    if (std::fabs(a) == 1 && std::isinf(b)) return nan;
    return std::pow(a, b);
}

double MyMath::distance(const js::CallArgs& args)
{
    // From (1, 2, 3) to (4, 6, 3) the differences are 3, 4 and 0, so the distance is 5.
    const glm::dvec3 d = vectorAt(args, 0) - vectorAt(args, 3);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

double MyMath::angleBetween(const js::CallArgs& args)
{
    const glm::dvec3 a = vectorAt(args, 0);
    const glm::dvec3 b = vectorAt(args, 3);
    const auto lengthSquared = [](const glm::dvec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
    // The negated test also catches a NaN length, which a plain `<= 0` would let through. Without
    // it a zero vector would give an angle of 0.
    if (!(lengthSquared(a) > 0) || !(lengthSquared(b) > 0)) return nan;
    const glm::dvec3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    // Cross length and dot product both grow with the two lengths, so nothing needs normalising:
    // (1, 0, 0) and (0, 2, 0) give atan2(2, 0), a right angle.
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    // atan2 keeps its precision for nearly parallel vectors, where acos of the cosine loses it.
    return std::atan2(std::sqrt(lengthSquared(cross)), dot);
}

double MyMath::random()
{
    // 53 random bits: every value in [0, 1), never 1 itself.
    return static_cast<double>(unseeded_() >> 11) * 0x1.0p-53;
}

js::Value MyMath::unproject(const js::CallArgs& args) const
{
    // An undefined depth counts as 0.
    const double z = args[2].isUndefined() ? 0.0 : args[2].toNumber();
    const std::optional<glm::dvec3> point =
        unproject_ ? unproject_(args[0].toNumber(), args[1].toNumber(), z) : std::nullopt;
    // Reached both when no function was given and when it answers nullopt.
    if (!point) throw std::runtime_error("there is no 3D view to unproject from");
    js::Value out = args.heap().makeObject();
    out.set("x", point->x);
    out.set("y", point->y);
    out.set("z", point->z);
    return out;
}

}  // namespace torvane
