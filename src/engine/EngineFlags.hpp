#pragma once

#include "platform/app/Flag.hpp"

namespace torvane {

// What a stop, a clean or a new run of the game resets and what it keeps.
enum class ResetCamera { No, Yes };
enum class CleanCache { No, Yes };    // the loaded assets go too
enum class Running { No, Yes };       // the game plays afterwards, not only shows its objects
enum class EditMode { No, Yes };      // the stopped game is open to editing, where that is allowed
enum class WithChildren { No, Yes };  // a removed object takes the objects under it along
enum class ShowLoading { No, Yes };   // a new level shows the loading screen while it starts

}  // namespace torvane
