# Fails when an include under src/ names a folder of a higher layer. The layers, lowest first
# (folders of one layer do not include each other):
#   platform < engine < script < overlay < scene, online < objects3d < shell
# Usage: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
cmake_policy(VERSION 3.16)
set(rank_platform 0)
set(rank_engine 1)
set(rank_script 2)
set(rank_overlay 3)
set(rank_scene 4)
set(rank_online 4)
set(rank_objects3d 5)
set(rank_shell 6)
set(folders platform engine script overlay scene online objects3d shell)

# Includes that stay, each with its reason in the README's layer map.
set(allowed
  "engine/AssetCache.cpp:scene/ModelLoader.hpp"
  "engine/AssetCache.cpp:scene/PictureLoader.hpp"
  "scene/MyTerrain.hpp:objects3d/MyObjectContainer3D.hpp"
  "scene/MyTerrain.cpp:objects3d/ScenePhysics.hpp"
  "scene/Gizmo.cpp:objects3d/MyMesh.hpp"
  "scene/Gizmo.cpp:objects3d/MyVertex.hpp"
  "scene/MyCameraController.cpp:objects3d/MyCube.hpp"
)

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^#include \"[a-z0-9]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
      string(REGEX REPLACE "/.*" "" to "${target}")
      if(NOT DEFINED rank_${to} OR to STREQUAL folder)
        continue()
      endif()
      if(rank_${to} GREATER_EQUAL rank_${folder} AND NOT "${file}:${target}" IN_LIST allowed)
        string(APPEND faults "  ${file} includes ${target}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that run up the layers:\n${faults}")
endif()
