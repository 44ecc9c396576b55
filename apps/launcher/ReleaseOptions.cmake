# orvane_release_options(<output .cpp> KEY <text> FEED <address> [WEBSITE <address>] [ALLOW_UNSIGNED <bool>])
# Checks the release key and the feed and web site addresses and writes them, with whether feeds
# may go unsigned when there is no key, into a copy of src/ReleaseBuildOptions.cpp.in. A key that is given must be the 44-character
# Base64 text of a 32-byte Ed25519 public key: a mistyped key fails the configure
# rather than giving a launcher that quietly has no key. An empty key is allowed;
# such a build verifies no feed.
# Usable in script mode too (cmake -P), where the build's tests check it.

set(_orvane_release_options_template ${CMAKE_CURRENT_LIST_DIR}/src/ReleaseBuildOptions.cpp.in)

function(orvane_release_options output)
  cmake_parse_arguments(ARG "" "KEY;FEED;WEBSITE;ALLOW_UNSIGNED" "" ${ARGN})
  string(STRIP "${ARG_KEY}" key)
  string(LENGTH "${key}" key_length)
  # CMake's expressions have no counted repetition: the length is checked apart.
  if(NOT key STREQUAL "" AND NOT (key MATCHES "^[A-Za-z0-9+/]+=$" AND key_length EQUAL 44))
    message(FATAL_ERROR "ORVANE_RELEASE_KEY must be the 44-character Base64 text of a 32-byte Ed25519 public key, or empty (got '${ARG_KEY}')")
  endif()
  string(STRIP "${ARG_FEED}" feed)
  if(feed MATCHES "[\n\r\"\\\\]")
    message(FATAL_ERROR "ORVANE_RELEASE_FEED may not hold quotes, backslashes or line breaks (got '${ARG_FEED}')")
  endif()
  string(STRIP "${ARG_WEBSITE}" website)
  if(website MATCHES "[\n\r\"\\\\]")
    message(FATAL_ERROR "ORVANE_WEBSITE may not hold quotes, backslashes or line breaks (got '${ARG_WEBSITE}')")
  endif()
  set(ORVANE_RELEASE_KEY_TEXT "${key}")
  set(ORVANE_WEBSITE_TEXT "${website}")
  set(ORVANE_RELEASE_FEED_TEXT "${feed}")
  if(ARG_ALLOW_UNSIGNED)
    set(ORVANE_ALLOW_UNSIGNED_FEEDS_VALUE true)
  else()
    set(ORVANE_ALLOW_UNSIGNED_FEEDS_VALUE false)
  endif()
  configure_file(${_orvane_release_options_template} ${output} @ONLY)
endfunction()
