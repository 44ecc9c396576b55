# Third-party libraries from Debian packages. Libraries needed by one deliverable
# only are found in that deliverable's CMakeLists.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(PkgConfig REQUIRED)

# glm's layout must be identical in every library: all of them link this target.
add_library(orvane_glm INTERFACE)
target_link_libraries(orvane_glm INTERFACE glm::glm)
target_compile_definitions(orvane_glm INTERFACE
  GLM_FORCE_RADIANS
  GLM_FORCE_DEPTH_ZERO_TO_ONE
  GLM_ENABLE_EXPERIMENTAL)

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVANE_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
endif()
