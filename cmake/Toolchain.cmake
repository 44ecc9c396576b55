# Language level, warnings, sanitizers, output folders and compiler cache.

set(CMAKE_CXX_STANDARD 23)          # -std=c++2b on g++ 12: gives std::expected
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Every library exports only what it marks with its API macro.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Release keeps assertions: the engine's invariants stay checked in shipped builds.
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_C_FLAGS_RELEASE "-O2")

# All binaries side by side, so executables find their libraries and shader folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

find_program(ORVANE_CCACHE ccache)
if(ORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVANE_CCACHE})
endif()

# gold links the large test executables noticeably faster than bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" ORVANE_HAVE_GOLD)
if(ORVANE_HAVE_GOLD AND NOT ORVANE_SANITIZE)
  add_link_options(-fuse-ld=gold)
endif()

if(ORVANE_SANITIZE)
  list(JOIN ORVANE_SANITIZE "," _orvane_sanitizers)
  add_compile_options(-fsanitize=${_orvane_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_orvane_sanitizers})
endif()

# libstdc++ 12 offers std::expected only when __cpp_concepts reaches 202002L. clang
# implements what it needs from version 16 on but announces that value only later,
# so clang builds (the fuzz preset) state it themselves.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "clang ${CMAKE_CXX_COMPILER_VERSION} lacks C++23 features the engine uses; use clang 16 or newer")
  endif()
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L> $<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined>)
  endif()
endif()

# Warnings for our own targets only (third-party headers come in as system includes).
add_library(orvane_warnings INTERFACE)
target_compile_options(orvane_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(ORVANE_WARNINGS_AS_ERRORS)
  target_compile_options(orvane_warnings INTERFACE -Werror)
endif()
