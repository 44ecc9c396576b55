# Real sample files (the shared glTF models) live outside the repository, in the
# shared folder beside the checkout (CI clones next to it; worktrees sit one level
# deeper). The tests and the benchmarks that read them take ORVANE_TESTDATA_DIR and
# skip what needs them when it is empty or missing. A cached value that names no
# folder (a build configured before the folder was there) is looked for again.
set(_orvane_testdata_candidates ${CMAKE_SOURCE_DIR}/../shared/testdata ${CMAKE_SOURCE_DIR}/../../shared/testdata)
if(NOT ORVANE_TESTDATA_DIR OR NOT IS_DIRECTORY "${ORVANE_TESTDATA_DIR}")
  set(_orvane_testdata "")
  foreach(_candidate ${_orvane_testdata_candidates})
    if(NOT _orvane_testdata AND IS_DIRECTORY ${_candidate})
      get_filename_component(_orvane_testdata ${_candidate} ABSOLUTE)
    endif()
  endforeach()
  set(ORVANE_TESTDATA_DIR "${_orvane_testdata}" CACHE PATH
    "Folder of the shared test data; empty skips the tests and benchmarks that need it" FORCE)
endif()
