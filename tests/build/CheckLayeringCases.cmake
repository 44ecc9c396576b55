# Configures (and for cases that pass the configure, builds) the layering fixture with
# one injected fault per case, and checks that each fault stops it with the expected
# message. The cases run one after the other in one work folder, so only the first
# pays for the compiler checks and later builds recompile only what a case changed.
#   cmake -DROOT=<repo> -DFIXTURE=<dir> -DWORK=<dir> -DCASES=<file> -P CheckLayeringCases.cmake
# Each line of CASES is "<case>|<stage>|<regex>"; the stage is where the case must
# fail, and "run" means it must build and its program must run. Every case runs; the
# script fails at the end, naming each case that did not behave.
file(REMOVE_RECURSE ${WORK})
set(failures "")

# Sets `failure` in the caller unless the step failed with the expected message.
# CMake wraps long messages: compare with runs of white space made single spaces.
function(expect_failure case stage expect result output)
  if(result EQUAL 0)
    set(failure "case ${case}: the ${stage} passed, but should have failed with '${expect}'" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(NOT flat MATCHES "${expect}")
    set(failure "case ${case}: the ${stage} failed, but not with '${expect}':\n${output}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `failure` in the caller when the case did not behave.
function(check_case case stage expect)
  set(failure "")
  foreach(step IN ITEMS configure build)
    if(step STREQUAL "configure")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G Ninja
                -DCMAKE_BUILD_TYPE=Release -DORVANE_ROOT=${ROOT} -DFIXTURE_CASE=${case}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    else()
      execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} -j 2
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    endif()
    if(stage STREQUAL step)
      expect_failure(${case} ${stage} "${expect}" ${result} "${out}")
      set(failure "${failure}" PARENT_SCOPE)
      return()
    endif()
    if(NOT result EQUAL 0)
      set(failure "case ${case}: the ${step} failed:\n${out}" PARENT_SCOPE)
      return()
    endif()
  endforeach()

  # The areas live inside their deliverable's one shared library: no library of their own.
  file(GLOB libraries RELATIVE ${WORK}/bin ${WORK}/bin/*.so)
  list(SORT libraries)
  if(NOT libraries STREQUAL "liborvane_collab.so;liborvane_editor.so;liborvane_fixbase.so;liborvane_fixture.so;liborvane_renderer.so;liborvane_runtime.so")
    set(failure "case ${case}: expected only the deliverables' libraries, found: ${libraries}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${WORK}/bin/orvane_fixapp RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(failure "case ${case}: the fixture program failed (${result})" PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS ${CASES} rows)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|(.*)$" _ "${row}")
  set(case ${CMAKE_MATCH_1})
  set(stage ${CMAKE_MATCH_2})
  set(expect ${CMAKE_MATCH_3})
  check_case(${case} ${stage} "${expect}")
  if(failure)
    string(APPEND failures "${failure}\n")
  else()
    message(STATUS "case ${case}: as expected")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
