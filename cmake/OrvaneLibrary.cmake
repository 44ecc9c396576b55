# orvane_library(), orvane_tests() and orvane_benchmark(): how every deliverable,
# its tests and its benchmarks are declared.

include(GenerateExportHeader)

# Which engine libraries each deliverable may link directly. A deliverable that
# is not listed here cannot be declared; a link outside its list fails the configure.
set(_orvane_allowed_orvane_core      "")
set(_orvane_allowed_orvane_input     "")
set(_orvane_allowed_orvane_cli       "")
set(_orvane_allowed_orvane_assets    orvane_core)
set(_orvane_allowed_orvane_scene     orvane_assets orvane_core)
set(_orvane_allowed_orvane_runtime   orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_renderer  orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_project   orvane_scene orvane_core)
set(_orvane_allowed_orvane_appcommon orvane_project orvane_renderer orvane_scene orvane_input orvane_core)
set(_orvane_allowed_orvane_player    orvane_appcommon orvane_runtime orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_editor    orvane_appcommon orvane_collab orvane_project orvane_renderer
                                     orvane_runtime orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_collab    orvane_scene orvane_core)
set(_orvane_allowed_orvane_launcher  orvane_core)
set(_orvane_allowed_orvane_hub       orvane_appcommon orvane_launcher orvane_project orvane_renderer
                                     orvane_scene orvane_core)
set(_orvane_allowed_orvane_shell     orvane_cli orvane_core orvane_assets orvane_scene orvane_runtime
                                     orvane_renderer orvane_project orvane_appcommon orvane_player
                                     orvane_editor orvane_collab orvane_launcher orvane_hub)
set(_orvane_allowed_orvane-hub       orvane_shell)

function(_orvane_check_links name)
  if(NOT DEFINED _orvane_allowed_${name})
    message(FATAL_ERROR "'${name}' is not a deliverable of the engine; add it to the dependency table in cmake/OrvaneLibrary.cmake")
  endif()
  foreach(dep IN LISTS ARGN)
    # Only deliverables are checked; shared interface targets such as orvane_glm pass.
    if(DEFINED _orvane_allowed_${dep} AND NOT dep IN_LIST _orvane_allowed_${name})
      string(REPLACE ";" ", " allowed "${_orvane_allowed_${name}}")
      if(allowed STREQUAL "")
        set(allowed "none")
      endif()
      message(FATAL_ERROR "'${name}' may not link '${dep}' (allowed engine libraries: ${allowed})")
    endif()
  endforeach()
endfunction()

# orvane_library(NAME <target> SOURCES ... [LINKS <engine libs>...]
#                [PUBLIC_DEPS <third-party>...] [PRIVATE_DEPS <third-party>...])
# Declares a deliverable shared library in the current folder: public headers in
# include/, sources and private headers in src/, export macro ORVANE_<NAME>_API in
# <orvane/<name>/Export.h>.
function(orvane_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  _orvane_check_links(${ARG_NAME} ${ARG_LINKS} ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})

  string(REGEX REPLACE "^orvane_" "" short ${ARG_NAME})
  string(TOUPPER ${short} upper)

  add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  set(export_header ${CMAKE_CURRENT_BINARY_DIR}/include/orvane/${short}/Export.h)
  generate_export_header(${ARG_NAME}
    BASE_NAME ORVANE_${upper}
    EXPORT_MACRO_NAME ORVANE_${upper}_API
    EXPORT_FILE_NAME ${export_header})

  target_include_directories(${ARG_NAME}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_BINARY_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME}
    PUBLIC ${ARG_LINKS} ${ARG_PUBLIC_DEPS}
    PRIVATE orvane_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# orvane_executable(NAME <target> SOURCES ... LINKS <engine libs>...)
function(orvane_executable)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS;PRIVATE_DEPS" ${ARGN})
  _orvane_check_links(${ARG_NAME} ${ARG_LINKS} ${ARG_PRIVATE_DEPS})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE orvane_warnings ${ARG_LINKS} ${ARG_PRIVATE_DEPS})
endfunction()

# orvane_tests(<library> SOURCES ... [LINKS <extra targets>...] [ENVIRONMENT VAR=value...])
# One GoogleTest executable per library, <library>_tests, each test its own CTest case.
function(orvane_tests library)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  set(target ${library}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE
    ${library} ${ARG_LINKS} orvane_test_support orvane_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS ${library}
      TIMEOUT 300
      ENVIRONMENT "${ORVANE_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# orvane_benchmark(NAME <target> SOURCES ... LINKS ...): a program under bench/.
function(orvane_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE orvane_warnings ${ARG_LINKS})
endfunction()
