# One case of the release build options: writes the generated source for KEY and
# checks that it holds EXPECT (the key as the launcher will read it). A key that the
# options refuse ends this script with their error instead.

include(${ROOT}/apps/launcher/ReleaseOptions.cmake)
orvane_release_options(${WORK}/ReleaseBuildOptions.cpp KEY "${KEY}" FEED "https://releases.example.com/orvane.releases")
file(READ ${WORK}/ReleaseBuildOptions.cpp text)
string(FIND "${text}" "return \"${EXPECT}\";" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the generated source does not return \"${EXPECT}\":\n${text}")
endif()
