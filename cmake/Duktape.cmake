# The script engine, built here as a static library from the Duktape source that Debian's
# duktape-dev ships, with our own additions to its configuration (cmake/duk_overrides.h):
# the interrupt counter and an execution time-out check, so a script that never ends can be
# stopped. Its heap allocates through the player's counting allocator (platform/js/HeapMeter).
set(TORVANE_DUKTAPE_SOURCE /usr/share/duktape CACHE PATH "Folder holding duktape.c, duktape.h and duk_config.h")
foreach(file duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${TORVANE_DUKTAPE_SOURCE}/${file})
    message(FATAL_ERROR "Duktape source ${TORVANE_DUKTAPE_SOURCE}/${file} not found: install duktape-dev")
  endif()
endforeach()

set(duktape_dir ${CMAKE_BINARY_DIR}/duktape)
file(READ ${TORVANE_DUKTAPE_SOURCE}/duk_config.h duk_config)
file(READ ${CMAKE_CURRENT_LIST_DIR}/duk_overrides.h duk_overrides)
set(marker "/* __OVERRIDE_DEFINES__ */")
string(FIND "${duk_config}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TORVANE_DUKTAPE_SOURCE}/duk_config.h has no ${marker} line for our settings")
endif()
string(REPLACE "${marker}" "${duk_overrides}" duk_config "${duk_config}")
# Written only when it changes, so a configure run does not rebuild the engine.
set(old_config "")
if(EXISTS ${duktape_dir}/duk_config.h)
  file(READ ${duktape_dir}/duk_config.h old_config)
endif()
if(NOT old_config STREQUAL duk_config)
  file(WRITE ${duktape_dir}/duk_config.h "${duk_config}")
endif()
# duktape.h and duktape.c include "duk_config.h" from their own folder: they are copied beside it.
configure_file(${TORVANE_DUKTAPE_SOURCE}/duktape.h ${duktape_dir}/duktape.h COPYONLY)
configure_file(${TORVANE_DUKTAPE_SOURCE}/duktape.c ${duktape_dir}/duktape.c COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/duk_overrides.h)

add_library(torvane_duktape STATIC ${duktape_dir}/duktape.c)
# Ahead of the system's own duktape.h, which has the packaged configuration.
target_include_directories(torvane_duktape BEFORE PUBLIC ${duktape_dir})
set_target_properties(torvane_duktape PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
# Upstream code: its warnings are not ours to fix, and it is not stepped through, so it is
# optimised in every build. The sanitizers still instrument it; at -O0 a game of 20,000 objects
# took five minutes to compile under them.
target_compile_options(torvane_duktape PRIVATE -w -O2)
target_link_libraries(torvane_duktape PUBLIC m)
