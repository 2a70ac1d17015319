#pragma once

namespace torvane {

// Where a project node's object goes: in the scene, as a child of its parent object, or nowhere.
enum class ObjectChildType { hidden, scene, child };

}  // namespace torvane
