# orvane_game_library(): a game library built the way the tools build a project's
# C++ behaviours (the generated CMake project), for the engine's own tests: a loadable
# MODULE, C++20, no "lib" prefix, hidden symbols but the entry points, and no
# GNU_UNIQUE symbols, so that unloading a library really unloads it and a rebuilt
# one never binds to the previous one. Compiled against the SDK headers alone.
#
#   orvane_game_library(NAME <target> SOURCES ... [OUTPUT_NAME <file stem>]
#                       OUTPUT_DIRECTORY <folder> [DEFINITIONS <NAME=value>...])
function(orvane_game_library)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${ARG_NAME})
  endif()
  add_library(${ARG_NAME} MODULE ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    # What a project's own CMake gives: the GNU dialect.
    CXX_EXTENSIONS ON
    POSITION_INDEPENDENT_CODE ON
    PREFIX ""
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/sdk/include)
  target_compile_definitions(${ARG_NAME} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${ARG_NAME} PRIVATE -Wall -fvisibility=hidden -fvisibility-inlines-hidden)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${ARG_NAME} PRIVATE -fno-gnu-unique)
  endif()
endfunction()
