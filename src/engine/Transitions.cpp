/*
 * Maps easing names to plain functions of progress. The "In" curves start slowly and the "Out"
 * curves settle slowly, while the combined names are built from those two by the halves template.
 * The functions hold no state, and find gives back a pointer that can be kept for the whole run of
 * the program.
 */
#include "engine/Transitions.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace torvane {
namespace {

// Sets the overshoot of the Back curves: easeInBack dips to about -0.1 near t = 0.42, so users of
// a curve must accept values outside 0..1.
constexpr double kBack = 1.70158;

double linear(double t) { return t; }
double easeIn(double t) { return t * t * t; }
double easeOut(double t)
{
    const double u = t - 1.0;
    return u * u * u + 1.0;
}
double easeInBack(double t) { return t * t * ((kBack + 1.0) * t - kBack); }
double easeOutBack(double t)
{
    const double u = t - 1.0;
    return u * u * ((kBack + 1.0) * u + kBack) + 1.0;
}
double easeInElastic(double t)
{
    // The ends are pinned because the formula misses zero slightly: at t = 0 it would give about
    // -0.0005.
    if (t <= 0.0 || t >= 1.0) {
        return t <= 0.0 ? 0.0 : 1.0;
    }
    const double p = 0.3;
    const double u = t - 1.0;
    return -std::pow(2.0, 10.0 * u) * std::sin((u - p / 4.0) * 2.0 * std::numbers::pi / p);
}
double easeOutElastic(double t)
{
    // Pinned for the same reason at the other end, where the formula would give about 1.0005 at t
    // = 1.
    if (t <= 0.0 || t >= 1.0) {
        return t <= 0.0 ? 0.0 : 1.0;
    }
    const double p = 0.3;
    return std::pow(2.0, -10.0 * t) * std::sin((t - p / 4.0) * 2.0 * std::numbers::pi / p) + 1.0;
}
double easeOutBounce(double t)
{
    const double s = 7.5625;
    const double d = 2.75;
    // Four parabolas that meet at height 1. Since s = d * d, the first reaches s / (d * d) = 1 at
    // t = 1 / d; the second is centred on 1.5 / d and gives 0.25 + 0.75 = 1 at both its ends.
    if (t < 1.0 / d) {
        return s * t * t;
    }
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return s * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return s * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return s * t * t + 0.984375;
}
double easeInBounce(double t) { return 1.0 - easeOutBounce(1.0 - t); }

// The combined forms run one curve over each half of the time.
template <Transitions::Ease First, Transitions::Ease Second>
double halves(double t)
{
    // The halves join at 0.5 because each curve used here runs from 0 to 1. With easeIn first, t =
    // 0.25 gives 0.5 cubed, halved: 0.0625.
    return t < 0.5 ? First(2.0 * t) * 0.5 : Second(2.0 * t - 1.0) * 0.5 + 0.5;
}

// The size must match the number of rows: a spare slot would hold an empty name and a null
// function, which find could then return.
constexpr std::array<std::pair<std::string_view, Transitions::Ease>, 17> kTable{{
    {"linear", linear},
    {"easeIn", easeIn},
    {"easeOut", easeOut},
    {"easeInOut", halves<easeIn, easeOut>},
    {"easeOutIn", halves<easeOut, easeIn>},
    {"easeInBack", easeInBack},
    {"easeOutBack", easeOutBack},
    {"easeInOutBack", halves<easeInBack, easeOutBack>},
    {"easeOutInBack", halves<easeOutBack, easeInBack>},
    {"easeInElastic", easeInElastic},
    {"easeOutElastic", easeOutElastic},
    {"easeInOutElastic", halves<easeInElastic, easeOutElastic>},
    {"easeOutInElastic", halves<easeOutElastic, easeInElastic>},
    {"easeInBounce", easeInBounce},
    {"easeOutBounce", easeOutBounce},
    {"easeInOutBounce", halves<easeInBounce, easeOutBounce>},
    {"easeOutInBounce", halves<easeOutBounce, easeInBounce>},
}};

}  // namespace

Transitions::Ease Transitions::find(std::string_view name)
{
    for (const auto& [key, ease] : kTable) {
        if (key == name) {
            return ease;
        }
    }
    return linear;
}

}  // namespace torvane
