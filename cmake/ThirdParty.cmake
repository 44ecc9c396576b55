# Third-party libraries from Debian packages. Libraries needed by one deliverable
# only are found in that deliverable's CMakeLists.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)

# stb's headers only: a library compiles the stb parts it uses in one source file of
# its own, with only the decoders it accepts. Debian's libstb.so (every decoder on)
# is never linked.
pkg_check_modules(STB REQUIRED stb)
add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${STB_INCLUDE_DIRS})

# glm's layout must be identical in every library: all of them link this target.
add_library(orvane_glm INTERFACE)
target_link_libraries(orvane_glm INTERFACE glm::glm)
target_compile_definitions(orvane_glm INTERFACE
  GLM_FORCE_RADIANS
  GLM_FORCE_DEPTH_ZERO_TO_ONE
  GLM_ENABLE_EXPERIMENTAL)

# Vulkan for every target that sees Vulkan headers, with one set of settings: no
# prototypes (every call goes through entry points the renderer loads, as Qt's
# Vulkan header also expects) and Vulkan-Hpp's dynamic dispatcher, whose one storage
# the renderer defines and exports.
find_package(Vulkan REQUIRED)
add_library(orvane_vulkan INTERFACE)
target_link_libraries(orvane_vulkan INTERFACE Vulkan::Headers)
target_compile_definitions(orvane_vulkan INTERFACE
  VK_NO_PROTOTYPES
  VULKAN_HPP_DISPATCH_LOADER_DYNAMIC=1
  VULKAN_HPP_STORAGE_SHARED)

# Qt 6 for the application libraries (collaboration, launcher, application common,
# editor, hub, shell), found once here with every module the overview lists, so each
# library only links the modules it uses. Q_OBJECT classes need moc: a library turns
# on AUTOMOC for its own target and lists the public headers that declare such
# classes among its sources (AUTOMOC looks for headers only beside the sources).
# Widgets stays out of widely included headers.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg SvgWidgets)

# Cryptography for the launcher (release signatures, file hashes) and the
# collaboration library (datagram sealing, host keys and certificates): libsodium and
# OpenSSL's libcrypto, always linked privately so neither reaches a public header.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# X11's client library: the viewport gives its window a background until it draws,
# and the renderer's presentation tests open X windows of their own under Xvfb.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()
if(ORVANE_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
endif()
