# Configures (and for cases that pass the configure, builds) the layering fixture with
# one injected fault, and checks that the fault stops it with the expected message.
#   cmake -DROOT=<repo> -DFIXTURE=<dir> -DWORK=<dir> -DCASE=<name> -DSTAGE=<configure|build|run>
#         -DEXPECT=<regex> -P CheckLayeringCase.cmake
# STAGE is where the case must fail; "run" means it must build and its program must run.
file(REMOVE_RECURSE ${WORK})

# CMake wraps long messages: compare with runs of white space made single spaces.
function(expect_in output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(NOT flat MATCHES "${EXPECT}")
    message(FATAL_ERROR "case ${CASE}: the ${STAGE} failed, but not with '${EXPECT}':\n${output}")
  endif()
endfunction()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G Ninja
          -DCMAKE_BUILD_TYPE=Release -DORVANE_ROOT=${ROOT} -DFIXTURE_CASE=${CASE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(STAGE STREQUAL "configure")
  if(result EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: the configure passed, but should have failed with '${EXPECT}'")
  endif()
  expect_in("${out}")
  return()
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the configure failed:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} -j 2
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(STAGE STREQUAL "build")
  if(result EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: the build passed, but should have failed with '${EXPECT}'")
  endif()
  expect_in("${out}")
  return()
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the build failed:\n${out}")
endif()

# The areas live inside their deliverable's one shared library: no library of their own.
file(GLOB libraries RELATIVE ${WORK}/bin ${WORK}/bin/*.so)
list(SORT libraries)
if(NOT libraries STREQUAL "liborvane_collab.so;liborvane_editor.so;liborvane_fixbase.so;liborvane_fixture.so;liborvane_renderer.so;liborvane_runtime.so")
  message(FATAL_ERROR "case ${CASE}: expected only the deliverables' libraries, found: ${libraries}")
endif()
execute_process(COMMAND ${WORK}/bin/orvane_fixapp RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the fixture program failed (${result})")
endif()
