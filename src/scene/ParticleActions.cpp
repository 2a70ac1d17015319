/*
 * Fills an ordered map from display name to action kind out of one fixed table, which all
 * instances share. Lookup and iteration then read only the map, so an instance is complete once
 * constructed.
 */
#include "scene/ParticleActions.hpp"

namespace torvane {

ParticleActions::ParticleActions()
{
    using K = ParticleActionKind;
    // Display names are the editor's own, "Bezier Curvel" included.
    static const std::pair<const char*, K> rows[] = {
        {"Velocity", K::Velocity},
        {"Rotation - Always Face To Camera", K::RotateToCamera},
        {"Rotation - Billboard", K::Billboard},
        {"Rotation - Auto Rotate", K::AutoRotate},
        {"Scale - By Life", K::ScaleByLife},
        {"Scale - By Time", K::ScaleByTime},
        {"Accelerate", K::Accelerate},
        {"Bezier Curvel", K::BezierCurve},
        {"Broken Line", K::BrokenLine},
        {"Texture - Color Texture By Life", K::ColorTextureByLife},
        {"UV - Drift", K::UvDrift},
        {"UV - Linear Ease", K::UvLinearEase},
        {"UV - Sequence Picture By Time", K::UvSequenceByTime},
        {"UV - Sequence Picture By Life", K::UvSequenceByLife},
        {"Color - Change By Life", K::ColorChangeByLife},
        {"Color - Change By Velocity", K::ColorChangeByVelocity},
        {"Color - Flicker", K::ColorFlicker},
        {"Fog - By Distance", K::FogByDistance},
    };
    // Rows go in from top to bottom, which sets the order of iteration. Names must be unique: a
    // repeated one would overwrite the earlier kind instead of adding an entry.
    for (const auto& [name, kind] : rows) {
        actions_.insert_or_assign(name, kind);
    }
}

}  // namespace torvane
