# orvane_library(), orvane_inner_area(), orvane_executable(), orvane_tests() and
# orvane_benchmark(): how every deliverable, its inner areas, its tests and its
# benchmarks are declared, and the table that keeps each of them in its room.
#
# Inner areas
# -----------
# A big deliverable splits into inner areas: each has its own folder, its own include
# prefix and its own row in the table below, and is compiled into the deliverable's
# one shared library (no extra .so to ship). An area sees only the headers of what
# its row allows, so a lower area cannot even find an upper area's headers; a
# configure-time scan also fails the configure when one of its files includes a
# header of an area or library outside its row. Third-party dependencies given as
# PRIVATE_DEPS (Vulkan, Qt) stay private to the area that names them: the headers
# declared with orvane_private_headers() may appear in a unit's public headers only
# when the unit links their library publicly (PUBLIC_DEPS), and in an area's files
# only when the area links their library, directly or through what it links (the
# collaboration session's floor cannot include Qt Widgets, which its panel links).
#
#   engine/renderer/
#     CMakeLists.txt
#     include/orvane/render/...        the deliverable's own front door
#     src/...
#     vulkan/                          inner area "rhi": folder vulkan, prefix <orvane/rhi/...>
#       include/orvane/rhi/Device.h    namespace orvane::rhi; ORVANE_RHI_API from <orvane/rhi/Export.h>
#       src/Device.cpp
#     gpu/                             inner area "gpu", built on "rhi"
#     frame/                           inner area "frame", built on "gpu" (namespace orvane::render)
#     passes/                          inner area "passes", built on "frame"
#     tests/vulkan/DeviceTests.cpp     an area's tests, in a folder named like it, in the library's one test program
#
#   # engine/renderer/CMakeLists.txt
#   orvane_library(NAME orvane_renderer SOURCES src/Renderer.cpp
#     LINKS orvane_scene orvane_assets orvane_core)
#   orvane_inner_area(orvane_renderer rhi FOLDER vulkan
#     SOURCES src/Instance.cpp src/Device.cpp     # relative to FOLDER
#     LINKS orvane_core                           # engine libraries and lower areas, within its row
#     PRIVATE_DEPS Vulkan::Vulkan)                # third-party, like orvane_library()
#   orvane_inner_area(orvane_renderer gpu FOLDER gpu
#     SOURCES src/Buffer.cpp LINKS orvane_renderer_rhi orvane_core)
#   orvane_inner_area(orvane_renderer frame FOLDER frame
#     SOURCES src/BindlessTable.cpp LINKS orvane_renderer_gpu orvane_renderer_rhi orvane_core)
#
# Each area's target is <deliverable>_<area> (orvane_renderer_rhi); its row below
# names the lower areas of the same deliverable and the engine libraries it may use,
# and may only name libraries that the deliverable's own row allows. The deliverable
# itself is above all of its areas: it sees every area's public headers, and so do its
# callers. An area never links or includes its deliverable or an area above it.
# Callers of a deliverable may include its areas' headers; the area's name is its
# include prefix and, by habit, its namespace (rhi: <orvane/rhi/...>, orvane::rhi).
#
# PREFIX gives an area another include prefix, such as its deliverable's own: the
# runtime's game services keep <orvane/runtime/...> below the runtime's front door.
# The check then goes by the header a line names, not its prefix: the services may
# not include <orvane/runtime/Simulation.h> of the front door, and no two units may
# hold the same header. The lowest area under its deliverable's prefix owns the
# deliverable's Export.h (ORVANE_RUNTIME_API), which the floors above it include.
#
#   orvane_inner_area(orvane_runtime services FOLDER services PREFIX runtime
#     SOURCES src/physics/PhysicsWorld.cpp     # services/include/orvane/runtime/PhysicsWorld.h
#     LINKS orvane_scene orvane_core)
#
# An area without SOURCES is header-only (an INTERFACE target): self-contained
# headers that a library outside the deliverable's row may use by naming the area in
# its row, as orvane_cli uses orvane_core_types (Error.h, LogLevel.h) without the core.
#
# The checks: at configure time, the links and include folders of every deliverable
# and area (however added) against its row, the #include lines of every area's
# sources and headers (engine headers against its row, third-party ones against its
# links), and the third-party includes of every public header (an edit
# that adds an include is seen at the next configure; CI always configures afresh). At build time, every public header of every deliverable
# and area compiles alone and under the window system's macros (_orvane_check_headers).
# tests/build/ proves each check on a small fixture library.

include(GenerateExportHeader)

# Which engine libraries each deliverable may link directly. A deliverable that
# is not listed here cannot be declared; a link outside its list fails the configure.
set(_orvane_allowed_orvane_core      "")
set(_orvane_allowed_orvane_input     "")
set(_orvane_allowed_orvane_cli       orvane_core_types)
set(_orvane_allowed_orvane_assets    orvane_core)
# orvane_input below: the scene's fly camera and the runtime's input actions and game
# UI read the per-frame input snapshot (InputState).
set(_orvane_allowed_orvane_scene     orvane_assets orvane_input orvane_core)
set(_orvane_allowed_orvane_runtime   orvane_scene orvane_assets orvane_input orvane_core)
set(_orvane_allowed_orvane_renderer  orvane_runtime_types orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_project   orvane_scene orvane_core)
# orvane_cli below: the application context and the preferences take the parsed
# command line (AppOptions).
set(_orvane_allowed_orvane_appcommon orvane_cli orvane_project orvane_renderer orvane_scene orvane_input orvane_core)
set(_orvane_allowed_orvane_player    orvane_appcommon orvane_runtime orvane_scene orvane_assets orvane_core)
# orvane_input below: the editor viewport's fly camera takes the per-frame input state.
set(_orvane_allowed_orvane_editor    orvane_appcommon orvane_collab orvane_project orvane_renderer
                                     orvane_runtime orvane_scene orvane_assets orvane_input orvane_core)
set(_orvane_allowed_orvane_collab    orvane_scene orvane_core)
set(_orvane_allowed_orvane_launcher  orvane_core)
set(_orvane_allowed_orvane_hub       orvane_appcommon orvane_launcher orvane_project orvane_renderer
                                     orvane_scene orvane_core)
set(_orvane_allowed_orvane_shell     orvane_cli orvane_core orvane_assets orvane_scene orvane_runtime
                                     orvane_renderer orvane_project orvane_appcommon orvane_player
                                     orvane_editor orvane_collab orvane_launcher orvane_hub)
# The two programs: the hub front-end and the editor build; each is only a main().
set(_orvane_allowed_orvane-hub       orvane_shell)
set(_orvane_allowed_orvane-editor    orvane_shell)

# Inner areas, lowest first: the core's error type and log levels (header-only, for
# libraries that may not link the core); the renderer's floors (the device layer over
# Vulkan, our rendering layer on top of it, the frame area with what every frame and
# pass shares, and the passes; the renderer's front door sits above them all); the
# runtime's HUD and debug-shape data (header-only, which the renderer reads), its game
# services and the scripting built on them; the editor's floors under its window (the
# front door): the editing model (scene, selection, undo and its commands, dirty and
# play state: Qt Core and Gui, and only a flag for play, so no runtime), the shared
# editor widgets (field editors) and the panels built on both; the collaboration
# library's floors: the live session (host, client, wire, crypto: Qt Core, Gui and
# Network, no widgets) and its panel and dialogs on top, the one user of Qt Widgets.
set(_orvane_allowed_orvane_core_types         "")
set(_orvane_allowed_orvane_renderer_rhi       orvane_core)
set(_orvane_allowed_orvane_renderer_gpu       orvane_renderer_rhi orvane_core)
set(_orvane_allowed_orvane_renderer_frame     orvane_renderer_gpu orvane_renderer_rhi
                                              orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_renderer_passes    orvane_renderer_frame orvane_renderer_gpu orvane_renderer_rhi
                                              orvane_runtime_types orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_runtime_types      "")
set(_orvane_allowed_orvane_runtime_services   orvane_runtime_types orvane_scene orvane_assets orvane_input orvane_core)
set(_orvane_allowed_orvane_runtime_script     orvane_runtime_services orvane_runtime_types
                                              orvane_scene orvane_assets orvane_input orvane_core)
set(_orvane_allowed_orvane_editor_core        orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_editor_widgets     orvane_editor_core orvane_appcommon orvane_scene orvane_assets orvane_core)
set(_orvane_allowed_orvane_editor_panels      orvane_editor_widgets orvane_editor_core orvane_appcommon orvane_project
                                              orvane_renderer orvane_runtime orvane_scene orvane_assets orvane_input
                                              orvane_core)
set(_orvane_allowed_orvane_collab_session     orvane_scene orvane_core)
set(_orvane_allowed_orvane_collab_ui          orvane_collab_session)

# Every declared deliverable and inner area, checked together once the whole tree is
# configured (links made later by hand are seen too).
set_property(GLOBAL PROPERTY ORVANE_UNITS "")
# Pairs of "<include folder>|<owner>": whose headers live where.
set_property(GLOBAL PROPERTY ORVANE_INCLUDE_OWNERS "")

function(_orvane_require_row name)
  if(NOT DEFINED _orvane_allowed_${name})
    message(FATAL_ERROR "'${name}' is not a deliverable or inner area of the engine; add its row to the dependency table in cmake/OrvaneLibrary.cmake")
  endif()
endfunction()

function(_orvane_row_text name out)
  string(REPLACE ";" ", " allowed "${_orvane_allowed_${name}}")
  if(allowed STREQUAL "")
    set(allowed "none")
  endif()
  set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

# True when <name> may use <dep>: <dep> is in its row, is one of its own areas, or is
# an area of a deliverable in its row (callers of the renderer see its device layer).
function(_orvane_may_use name dep out)
  get_property(parent GLOBAL PROPERTY ORVANE_AREA_PARENT_${dep})
  if(dep STREQUAL name OR dep IN_LIST _orvane_allowed_${name} OR parent STREQUAL name
     OR (parent AND parent IN_LIST _orvane_allowed_${name}))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_orvane_check_links name)
  _orvane_require_row(${name})
  foreach(dep IN LISTS ARGN)
    # Only deliverables and areas are checked; shared interface targets such as orvane_glm pass.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(NOT DEFINED _orvane_allowed_${dep})
      continue()
    endif()
    _orvane_may_use(${name} ${dep} ok)
    if(NOT ok)
      _orvane_row_text(${name} allowed)
      message(FATAL_ERROR "'${name}' may not link '${dep}' (allowed engine libraries: ${allowed})")
    endif()
  endforeach()
endfunction()

# Records <name> and the include folders it owns. Two units may share a header prefix
# (an area under its deliverable's), but never a header: an include line names one file.
function(_orvane_register_unit name)
  set_property(GLOBAL APPEND PROPERTY ORVANE_UNITS ${name})
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE headers RELATIVE ${dir} ${dir}/*.h)
    foreach(header IN LISTS headers)
      _orvane_include_owner(owner "" "${header}")
      if(NOT owner STREQUAL "")
        message(FATAL_ERROR "<${header}> is a header of both '${owner}' and '${name}' (${dir}); give one of them another name")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY ORVANE_INCLUDE_OWNERS "${dir}|${name}")
  endforeach()
endfunction()

# Hands the include folder <dir> from its owner to <name>.
function(_orvane_hand_over_include dir name)
  get_property(pairs GLOBAL PROPERTY ORVANE_INCLUDE_OWNERS)
  set(handed "")
  foreach(pair IN LISTS pairs)
    string(FIND "${pair}" "${dir}|" at)
    if(at EQUAL 0)
      set(pair "${dir}|${name}")
    endif()
    list(APPEND handed "${pair}")
  endforeach()
  set_property(GLOBAL PROPERTY ORVANE_INCLUDE_OWNERS "${handed}")
endfunction()

# The owner of the include folder <dir>, or of the header <dir>/<header> when
# <header> is given; empty when no declared unit owns it.
function(_orvane_include_owner out dir header)
  get_property(pairs GLOBAL PROPERTY ORVANE_INCLUDE_OWNERS)
  set(owner "")
  foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 root)
    list(GET pair 1 who)
    if((header STREQUAL "" AND root STREQUAL dir) OR (NOT header STREQUAL "" AND EXISTS "${root}/${header}"))
      set(owner ${who})
      break()
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Fails the configure when an area's file includes an engine header outside its row.
function(_orvane_check_area_includes name)
  get_property(files TARGET ${name} PROPERTY ORVANE_SCANNED_FILES)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]orvane/[^>\"]+[>\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "orvane/[^>\"]+" header "${line}")
      _orvane_include_owner(owner "" "${header}")
      if(owner STREQUAL "")
        continue()
      endif()
      _orvane_may_use(${name} ${owner} ok)
      if(NOT ok)
        _orvane_row_text(${name} allowed)
        message(FATAL_ERROR "${file}: '${name}' may not include <${header}> of '${owner}' (allowed engine libraries: ${allowed})")
      endif()
    endforeach()
  endforeach()
endfunction()

# The targets <name> links and, through them, what they link publicly: the libraries
# whose headers its files may include. With <whole> TRUE, what they link privately
# too: every library that ends up in <name>'s binary.
function(_orvane_linked_targets name whole out)
  get_target_property(queue ${name} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue dep)
    if(dep MATCHES "^\\$<LINK_ONLY:(.*)>$")
      if(NOT whole)
        continue()
      endif()
      set(dep ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET "${dep}" OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    get_target_property(links ${dep} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# Fails the configure when an area's file includes a header of a third-party library
# named by orvane_private_headers() that its deliverable uses but the area does not
# link: Qt Widgets stays in the floors that name it, even through a header path the
# floor below finds (<QtWidgets/QWidget> lies under the folder of every Qt module).
function(_orvane_check_area_third_party name parent)
  get_property(target_regexes GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_TARGETS)
  get_property(patterns GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_PATTERNS)
  _orvane_linked_targets(${name} FALSE own)
  _orvane_linked_targets(${parent} TRUE whole)
  set(own_dirs "")
  foreach(target IN LISTS own)
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      list(APPEND own_dirs ${dirs})
    endif()
  endforeach()
  # "<folder>|<target>|<pattern index>": folders that only libraries outside the area bring.
  set(foreign "")
  list(LENGTH target_regexes count)
  math(EXPR last "${count} - 1")
  foreach(target IN LISTS whole)
    if(target IN_LIST own)
      continue()
    endif()
    foreach(i RANGE ${last})
      list(GET target_regexes ${i} target_regex)
      if(NOT target MATCHES "${target_regex}")
        continue()
      endif()
      get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(dir IN LISTS dirs)
        if(dir AND NOT dir MATCHES "^\\$<" AND NOT dir IN_LIST own_dirs)
          list(APPEND foreign "${dir}|${target}|${i}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(NOT foreign)
    return()
  endif()
  get_property(files TARGET ${name} PROPERTY ORVANE_SCANNED_FILES)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^<]*<([^>]+)>.*$" "\\1" header "${line}")
      foreach(entry IN LISTS foreign)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 dir)
        list(GET entry 1 target)
        list(GET entry 2 i)
        list(GET patterns ${i} pattern)
        get_filename_component(folder_name "${dir}" NAME)
        string(FIND "${header}" "${folder_name}/" at)
        if(header MATCHES "${pattern}" AND (at EQUAL 0 OR EXISTS "${dir}/${header}"))
          message(FATAL_ERROR "${file}: '${name}' may not include <${header}> of '${target}', which it does not link; the floors of '${parent}' that need it name it in their PUBLIC_DEPS or PRIVATE_DEPS")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# orvane_private_headers(<target regex> <header regex>)
# Headers of a third-party library (matched by <header regex>, e.g. "^vulkan/") that
# a unit's public headers may include only when the unit links a target matching
# <target regex> publicly. Heavy headers and their macros thus reach the callers of
# the units that chose to expose them, and no others.
set_property(GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_TARGETS "")
set_property(GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_PATTERNS "")
function(orvane_private_headers target_regex header_regex)
  set_property(GLOBAL APPEND PROPERTY ORVANE_PRIVATE_HEADER_TARGETS "${target_regex}")
  set_property(GLOBAL APPEND PROPERTY ORVANE_PRIVATE_HEADER_PATTERNS "${header_regex}")
endfunction()

# Vulkan's and Qt's headers: their macros and compile cost stay with the units that
# need them (the renderer's device layer exposes Vulkan; everyone else keeps it in src/).
orvane_private_headers("^orvane_vulkan$|^Vulkan::" "^vulkan/")
orvane_private_headers("^Qt6?::" "^Qt[A-Za-z]*/|^Q[A-Za-z]+$")

# Fails the configure when a public header of <name> includes a private third-party
# header whose library <name> does not link publicly.
function(_orvane_check_public_includes name)
  get_property(targets GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_TARGETS)
  get_property(patterns GLOBAL PROPERTY ORVANE_PRIVATE_HEADER_PATTERNS)
  get_property(headers TARGET ${name} PROPERTY ORVANE_PUBLIC_HEADERS)
  if(NOT targets OR NOT headers)
    return()
  endif()
  get_target_property(public_links ${name} INTERFACE_LINK_LIBRARIES)
  list(LENGTH targets count)
  math(EXPR last "${count} - 1")
  foreach(file IN LISTS headers)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^<]*<([^>]+)>.*$" "\\1" header "${line}")
      foreach(i RANGE ${last})
        list(GET patterns ${i} pattern)
        if(NOT header MATCHES "${pattern}")
          continue()
        endif()
        list(GET targets ${i} target_regex)
        set(exposed FALSE)
        foreach(link IN LISTS public_links)
          # $<LINK_ONLY:...> entries are private links of a static or object library.
          if(NOT link MATCHES "^\\$<" AND link MATCHES "${target_regex}")
            set(exposed TRUE)
          endif()
        endforeach()
        if(NOT exposed)
          message(FATAL_ERROR "${file}: a public header of '${name}' may not include <${header}>: it stays private to the units that link its library publicly (PUBLIC_DEPS); include it in src/ only")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Runs once the whole tree is configured: links and include folders of every unit,
# however they were added, the includes of every inner area and the third-party
# includes of every public header.
function(_orvane_check_layering)
  get_property(units GLOBAL PROPERTY ORVANE_UNITS)
  foreach(name IN LISTS units)
    get_target_property(links ${name} LINK_LIBRARIES)
    get_target_property(interface_links ${name} INTERFACE_LINK_LIBRARIES)
    _orvane_check_links(${name} ${links} ${interface_links})

    get_target_property(dirs ${name} INCLUDE_DIRECTORIES)
    get_target_property(interface_dirs ${name} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs interface_dirs)
      _orvane_include_owner(owner "${dir}" "")
      if(owner STREQUAL "")
        continue()
      endif()
      _orvane_may_use(${name} ${owner} ok)
      if(NOT ok)
        _orvane_row_text(${name} allowed)
        message(FATAL_ERROR "'${name}' may not put the include folder of '${owner}' on its path (${dir}); link a target its row allows (allowed engine libraries: ${allowed})")
      endif()
    endforeach()

    get_property(parent GLOBAL PROPERTY ORVANE_AREA_PARENT_${name})
    if(parent)
      _orvane_check_area_includes(${name})
      _orvane_check_area_third_party(${name} ${parent})
    endif()
    _orvane_check_public_includes(${name})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _orvane_check_layering)

# Every public header must compile on its own: one small generated translation unit
# per header that includes only it, in an object library that is never linked. And
# every header must survive the window system's macros (X11 defines None, Bool,
# Status, Always and Success; the editor and player include it beside engine headers)
# without changing them: one more unit per library or area defines them and then
# includes all of its headers, which checks the same clashes at a fraction of the
# cost. Headers added later are picked up when the tree is next built.
set(_orvane_window_system_macros [=[
#define None 0L
#define Bool int
#define Status int
#define Always 2
#define Success 0
]=])
set(_orvane_window_system_checks [=[
static_assert(None == 0L && Always == 2 && Success == 0, "a header changed a window-system macro");
static_assert(sizeof(Bool) == sizeof(int) && sizeof(Status) == sizeof(int), "a header changed a window-system macro");
]=])

# Any further arguments are what the headers need beyond <name> itself (for an
# INTERFACE target that does not link its dependencies).
function(_orvane_check_headers name include_root)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${include_root} ${include_root}/*.h)
  if(NOT headers)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/header-checks/${name})
  set(sources "")
  set(all_includes "")
  set(qt_includes "")
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER ${header} id)
    file(CONFIGURE OUTPUT ${dir}/${id}.cpp CONTENT "#include <${header}>\n")
    list(APPEND sources ${dir}/${id}.cpp)
    string(APPEND all_includes "#include <${header}>\n")
    # Qt's own headers use these names (QEvent::None), and so does GoogleTest, so
    # every program includes them before the window system's; the check does the
    # same and tests our headers.
    file(STRINGS ${include_root}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<(Q[A-Za-z]*[/>]|gtest/)")
    list(APPEND qt_includes ${lines})
  endforeach()
  list(REMOVE_DUPLICATES qt_includes)
  list(JOIN qt_includes "\n" qt_includes)
  file(CONFIGURE OUTPUT ${dir}/window_system_macros.cpp
    CONTENT "${qt_includes}\n${_orvane_window_system_macros}${all_includes}${_orvane_window_system_checks}")
  add_library(${name}_header_check OBJECT ${sources} ${dir}/window_system_macros.cpp)
  # Each header alone is the point: never batched, whatever CMAKE_UNITY_BUILD says.
  set_target_properties(${name}_header_check PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name}_header_check PRIVATE ${name} ${ARGN} orvane_warnings)
endfunction()

# Unity builds (ORVANE_UNITY_BUILD): the sources of a library, an area or a test
# program compile in batches, one unit per batch that includes its files in turn, so
# the headers they share (the standard library, fmt, glm, GoogleTest) are parsed once
# per batch instead of once per file. Names with internal linkage (anonymous
# namespaces, statics) must therefore differ between the files of one target. A file
# that must stay alone (it defines a third-party implementation macro, say) sets
# SKIP_UNITY_BUILD_INCLUSION; files with their own compile definitions or options
# stay alone anyway. Every public header still compiles alone (_orvane_check_headers,
# never batched); turn the option off to compile every source on its own too.
set(ORVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unit of a unity build")
function(_orvane_batch_sources target)
  if(ORVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# orvane_library(NAME <target> [FOLDER <folder>] SOURCES ... [LINKS <engine libs>...]
#                [PUBLIC_DEPS <third-party>...] [PRIVATE_DEPS <third-party>...])
# Declares a deliverable shared library in the current folder: public headers in
# include/, sources and private headers in src/, export macro ORVANE_<NAME>_API in
# <orvane/<name>/Export.h>. FOLDER puts the front door in a folder of its own beside
# its inner areas (the editor's window/), SOURCES then relative to it. A deliverable
# whose front door has no sources yet is made of its areas' objects alone.
function(orvane_library)
  cmake_parse_arguments(ARG "" "NAME;FOLDER" "SOURCES;LINKS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  _orvane_check_links(${ARG_NAME} ${ARG_LINKS} ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})

  string(REGEX REPLACE "^orvane_" "" short ${ARG_NAME})
  string(TOUPPER ${short} upper)

  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(root ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
    list(TRANSFORM ARG_SOURCES PREPEND ${root}/)
  endif()
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  _orvane_batch_sources(${ARG_NAME})
  set(export_header ${CMAKE_CURRENT_BINARY_DIR}/include/orvane/${short}/Export.h)
  generate_export_header(${ARG_NAME}
    BASE_NAME ORVANE_${upper}
    EXPORT_MACRO_NAME ORVANE_${upper}_API
    EXPORT_FILE_NAME ${export_header})

  set(public_include ${root}/include)
  target_include_directories(${ARG_NAME}
    PUBLIC ${public_include} ${CMAKE_CURRENT_BINARY_DIR}/include
    PRIVATE ${root}/src)
  # The folder of Export.h alone: an area under the deliverable's own prefix takes it over.
  set_property(TARGET ${ARG_NAME} PROPERTY ORVANE_EXPORT_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/include)
  target_link_libraries(${ARG_NAME}
    PUBLIC ${ARG_LINKS} ${ARG_PUBLIC_DEPS}
    PRIVATE orvane_warnings ${ARG_PRIVATE_DEPS})
  file(GLOB_RECURSE public_headers ${public_include}/*.h)
  set_property(TARGET ${ARG_NAME} PROPERTY ORVANE_PUBLIC_HEADERS ${public_headers})
  _orvane_register_unit(${ARG_NAME} ${public_include} ${CMAKE_CURRENT_BINARY_DIR}/include)
  _orvane_check_headers(${ARG_NAME} ${public_include})
endfunction()

# orvane_inner_area(<deliverable> <area> FOLDER <folder> [PREFIX <prefix>] SOURCES ...
#                   [LINKS <engine libs and lower areas>...]
#                   [PUBLIC_DEPS <third-party>...] [PRIVATE_DEPS <third-party>...])
# Declares inner area <area> of a deliverable declared before it in the same folder
# (see the top of this file). Public headers in <folder>/include/orvane/<prefix>/
# (<prefix> defaults to <area>), sources and private headers in <folder>/src/, export
# macro ORVANE_<PREFIX>_API in <orvane/<prefix>/Export.h>; an area under its
# deliverable's own prefix takes over the deliverable's Export.h instead.
# Target: <deliverable>_<area>.
function(orvane_inner_area parent area)
  cmake_parse_arguments(ARG "" "FOLDER;PREFIX" "SOURCES;LINKS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(name ${parent}_${area})
  _orvane_require_row(${name})
  if(NOT TARGET ${parent})
    message(FATAL_ERROR "inner area '${name}': declare its deliverable '${parent}' with orvane_library() first")
  endif()
  if(NOT ARG_FOLDER)
    message(FATAL_ERROR "inner area '${name}' needs FOLDER")
  endif()
  # Remember the parent first: the row check below tells lower areas from libraries by it.
  set_property(GLOBAL PROPERTY ORVANE_AREA_PARENT_${name} ${parent})
  foreach(dep IN LISTS _orvane_allowed_${name})
    get_property(dep_parent GLOBAL PROPERTY ORVANE_AREA_PARENT_${dep})
    if(NOT dep IN_LIST _orvane_allowed_${parent} AND NOT dep_parent STREQUAL parent AND NOT dep MATCHES "^${parent}_")
      message(FATAL_ERROR "the row of inner area '${name}' names '${dep}', which its deliverable '${parent}' may not link")
    endif()
  endforeach()
  _orvane_check_links(${name} ${ARG_LINKS} ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})

  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  file(GLOB_RECURSE public_headers ${folder}/include/*.h)
  file(GLOB_RECURSE headers ${folder}/include/*.h ${folder}/src/*.h)
  if(NOT ARG_SOURCES)
    # Header-only: self-contained headers that callers outside the deliverable's
    # row may use when their row names this area.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${folder}/include)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS} ${ARG_PUBLIC_DEPS})
    target_link_libraries(${parent} PUBLIC ${name})
    set_property(TARGET ${name} PROPERTY ORVANE_SCANNED_FILES ${headers})
    set_property(TARGET ${name} PROPERTY ORVANE_PUBLIC_HEADERS ${public_headers})
    _orvane_register_unit(${name} ${folder}/include)
    _orvane_check_headers(${name} ${folder}/include)
    return()
  endif()

  list(TRANSFORM ARG_SOURCES PREPEND ${folder}/)
  add_library(${name} OBJECT ${ARG_SOURCES})
  _orvane_batch_sources(${name})

  # The area's symbols are exported from the deliverable's shared library.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL ${parent}_EXPORTS)
  target_compile_definitions(${name} PRIVATE ${parent}_EXPORTS)
  set(prefix ${area})
  if(ARG_PREFIX)
    set(prefix ${ARG_PREFIX})
  endif()
  string(REGEX REPLACE "^orvane_" "" parent_prefix ${parent})
  set(owned_binary_include "")
  if(prefix STREQUAL parent_prefix)
    # Its headers and those of the floors above name one export macro,
    # ORVANE_<DELIVERABLE>_API: the lowest such area owns the deliverable's Export.h.
    get_target_property(binary_include ${parent} ORVANE_EXPORT_INCLUDE)
    _orvane_include_owner(export_owner "${binary_include}" "")
    if(export_owner STREQUAL parent)
      _orvane_hand_over_include(${binary_include} ${name})
    endif()
  else()
    set(binary_include ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FOLDER}/include)
    set(owned_binary_include ${binary_include})
    string(TOUPPER ${prefix} upper)
    generate_export_header(${name}
      BASE_NAME ORVANE_${upper}
      EXPORT_MACRO_NAME ORVANE_${upper}_API
      EXPORT_FILE_NAME ${binary_include}/orvane/${prefix}/Export.h)
  endif()

  target_include_directories(${name}
    PUBLIC ${folder}/include ${binary_include}
    PRIVATE ${folder}/src)
  target_link_libraries(${name}
    PUBLIC ${ARG_LINKS} ${ARG_PUBLIC_DEPS}
    PRIVATE orvane_warnings ${ARG_PRIVATE_DEPS})
  target_link_libraries(${parent} PUBLIC ${name})

  set_property(TARGET ${name} PROPERTY ORVANE_SCANNED_FILES ${ARG_SOURCES} ${headers})
  set_property(TARGET ${name} PROPERTY ORVANE_PUBLIC_HEADERS ${public_headers})
  _orvane_register_unit(${name} ${folder}/include ${owned_binary_include})
  _orvane_check_headers(${name} ${folder}/include)
endfunction()

# orvane_executable(NAME <target> SOURCES ... LINKS <engine libs>...)
function(orvane_executable)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS;PRIVATE_DEPS" ${ARGN})
  _orvane_check_links(${ARG_NAME} ${ARG_LINKS} ${ARG_PRIVATE_DEPS})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE orvane_warnings ${ARG_LINKS} ${ARG_PRIVATE_DEPS})
  _orvane_register_unit(${ARG_NAME})
endfunction()

# The libraries whose test programs a configure leaves out of `all` and of CTest,
# because another build runs them: the test script configures its release build with
# ORVANE_TESTS_RUN_ELSEWHERE in the environment (for that configure only, so a later
# plain configure of the same folder has every program again) and runs the suites of
# the libraries that read outside input only in its AddressSanitizer build.
string(REPLACE " " ";" _orvane_tests_run_elsewhere "$ENV{ORVANE_TESTS_RUN_ELSEWHERE}")

# How CTest runs the test programs: 0 (the default) registers each GoogleTest test as
# a CTest test of its own, which `ctest -R <test>` picks alone. N > 0 registers each
# program as N CTest tests (<program>.<i>-of-<N>), each one process that runs its
# share of the program's tests: every test still runs, once, and a failure is named in
# the program's output, but the start-up of a process (Qt, and a sanitizer's, which
# takes seconds) is paid N times per program instead of once per test. The test script
# asks for it.
set(ORVANE_TEST_PROCESSES 0 CACHE STRING "Processes per test program in CTest (0: one per test)")
# Where only some programs should run that way (a build that also picks single suites
# by test name), their labels; empty: every program.
set(ORVANE_TEST_PROCESS_LABELS "" CACHE STRING "Labels whose programs ORVANE_TEST_PROCESSES applies to (empty: all)")

# orvane_tests(<library> [NAME <program>] [LABEL <label>] [XVFB [SCREEN <width>x<height>]] [OWN_MAIN] SOURCES ... LINKS ... ENVIRONMENT ...)
# The library's GoogleTest program (<library>_tests unless NAME gives another), each
# test registered with CTest under the library's label (or LABEL's, for a program that
# runs in another build than the library's other tests). With XVFB the listing and
# every test run under `xvfb-run -a` (through run-under-xvfb.sh), on an X display of their own, with Qt on that
# display (QT_QPA_PLATFORM=xcb instead of offscreen): for tests that open windows;
# SCREEN gives that display's size (xvfb-run's own is 1280x1024).
# With OWN_MAIN one of the SOURCES defines main() (to make the Qt application object
# first, say) instead of GoogleTest's. THREADED lists the sources of the suites that
# run threads and of what they need; they belong to the program like SOURCES, but the
# ThreadSanitizer build, which runs only those suites, compiles the program from them
# alone.
function(orvane_tests library)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "XVFB;OWN_MAIN" "NAME;LABEL;SCREEN" "SOURCES;LINKS;ENVIRONMENT;THREADED" ${ARGN})
  if(ARG_THREADED AND "thread" IN_LIST ORVANE_SANITIZE)
    set(ARG_SOURCES ${ARG_THREADED})
  else()
    list(APPEND ARG_SOURCES ${ARG_THREADED})
  endif()
  set(target ${library}_tests)
  if(ARG_NAME)
    set(target ${ARG_NAME})
  endif()
  set(label ${library})
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  _orvane_batch_sources(${target})
  set(gtest_main GTest::gtest_main)
  if(ARG_OWN_MAIN)
    set(gtest_main "")
  endif()
  target_link_libraries(${target} PRIVATE
    ${library} ${ARG_LINKS} orvane_test_support orvane_warnings GTest::gtest GTest::gmock ${gtest_main})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(TARGET orvane_test_vulkan_anchor)
    # Under AddressSanitizer: the Vulkan drivers stay loaded until the process ends.
    target_link_libraries(${target} PRIVATE orvane_test_vulkan_anchor)
  endif()
  if(TARGET orvane_test_crash_report)
    # Without sanitizers: a crash names the test and prints the stack.
    target_link_libraries(${target} PRIVATE orvane_test_crash_report)
  endif()
  # The tests' own code only drives the libraries under test, which keep the build's
  # optimisation: unoptimised, the assertion-heavy test sources compile about a third
  # faster (more under the sanitizers), and a sanitizer sees every access they make.
  target_compile_options(${target} PRIVATE -O0)
  if(ARG_XVFB)
    find_program(ORVANE_XVFB_RUN xvfb-run REQUIRED)
    # gtest_discover_tests runs the listing and the tests through the target's emulator.
    set(screen default)
    if(ARG_SCREEN)
      set(screen ${ARG_SCREEN})
    endif()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-under-xvfb.sh ${ORVANE_XVFB_RUN} ${screen})
    list(APPEND ARG_ENVIRONMENT QT_QPA_PLATFORM=xcb)
  endif()
  if(label IN_LIST _orvane_tests_run_elsewhere)
    # Still declared, so what the library adds to its program applies where it is built.
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(processes ${ORVANE_TEST_PROCESSES})
  if(ORVANE_TEST_PROCESS_LABELS AND NOT label IN_LIST ORVANE_TEST_PROCESS_LABELS)
    set(processes 0)
  endif()
  if(processes GREATER 0)
    # GoogleTest's sharding: process <index> of <count> runs every count-th test.
    set(environment ${ORVANE_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT} GTEST_TOTAL_SHARDS=${processes})
    math(EXPR last "${processes} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test ${target}.${number}-of-${processes})
      add_test(NAME ${test} COMMAND ${target})
      # A limit for a hang, not for speed: a process of the biggest program runs
      # about 215 s under a sanitizer on two quiet cores, and took 3,200 s beside
      # eight busy loops per core.
      set_tests_properties(${test} PROPERTIES
        LABELS ${label}
        TIMEOUT 3600
        ENVIRONMENT "${environment};GTEST_SHARD_INDEX=${index}")
    endforeach()
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS ${label}
      TIMEOUT 300)
  # The environment is a list, which gtest_discover_tests' PROPERTIES would split
  # into separate properties (only the first variable would be set). A script
  # that CTest runs after the discovered tests are known sets it whole.
  set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${environment_script}
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [==[${ORVANE_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
endfunction()

# orvane_benchmark(NAME <target> SOURCES ... LINKS ...): a program under bench/.
function(orvane_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE orvane_warnings ${ARG_LINKS})
endfunction()

# orvane_fuzz_target(NAME <target> SOURCES ... LINKS ... [RUNS <inputs>] [MAX_LEN <bytes>])
# A libFuzzer program under fuzz/ (fuzz preset: clang, ASan and UBSan). Seed inputs
# are the files in fuzz/corpus/<target>/. CTest runs it as fuzz.<target> for RUNS
# inputs (default 20000) from a fixed seed, so a run is repeatable and takes seconds;
# new inputs are not written back, crashes go to <build>/fuzz/<target>-crash-*.
function(orvane_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;RUNS;MAX_LEN" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE orvane_warnings ${ARG_LINKS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(orvane_fuzzers ${ARG_NAME})

  file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${ARG_NAME}/*)
  list(JOIN seeds "," seed_list)
  set(seed_option "")
  if(seed_list)
    set(seed_option -seed_inputs=${seed_list})
  endif()
  add_test(NAME fuzz.${ARG_NAME}
    COMMAND ${ARG_NAME} -runs=${ARG_RUNS} -seed=1 -max_len=${ARG_MAX_LEN} -timeout=20
            -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}- ${seed_option})
  set_tests_properties(fuzz.${ARG_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
