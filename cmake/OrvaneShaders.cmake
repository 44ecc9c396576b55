# orvane_shader_target() and orvane_shader(): shaders compiled at build time.
#
# A shader is a GLSL file named like the file it becomes without ".spv": the source
# "mesh.vert" gives "mesh.vert.spv". Its stage comes from the extension (.vert,
# .frag, .comp); its entry point is VSMain, PSMain or CSMain unless ENTRY names
# another (the source's function is always main). Every shader is compiled twice with
# glslangValidator, once per bindless mode of the renderer, into <destination>/full
# (ORVANE_BINDLESS_FULL defined) and <destination>/fallback, and each result is
# checked with spirv-val. The stage is defined too (ORVANE_VERTEX_SHADER,
# ORVANE_FRAGMENT_SHADER, ORVANE_COMPUTE_SHADER), and the include folders of the
# global property ORVANE_SHADER_INCLUDE_DIRS are searched (the renderer adds its
# own, with bindless.glsl).
#
#   orvane_shader_target(orvane_shaders DESTINATION ${ORVANE_SHADER_OUTPUT_DIR})
#   orvane_shader(orvane_shaders mesh.vert)
#   orvane_shader(orvane_shaders ssao.frag ENTRY PSOcclusion)
#
# A target's shaders must be added in the folder that declares the target.

find_program(ORVANE_GLSLANG glslangValidator REQUIRED)
find_program(ORVANE_SPIRV_VAL spirv-val REQUIRED)

# Where the engine's own shaders go: "shaders" beside the executables, which is
# where the engine looks when ORVANE_SHADER_DIR is not set.
set(ORVANE_SHADER_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/shaders)

# orvane_shader_target(<target> DESTINATION <folder>): a target that builds the
# shaders added to it into <folder>/full and <folder>/fallback.
function(orvane_shader_target target)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  if(NOT ARG_DESTINATION)
    message(FATAL_ERROR "orvane_shader_target(${target}) needs DESTINATION")
  endif()
  add_custom_target(${target} ALL)
  set_target_properties(${target} PROPERTIES ORVANE_SHADER_DESTINATION ${ARG_DESTINATION})
endfunction()

# orvane_shader(<target> <source> [ENTRY <entry point>])
function(orvane_shader target source)
  cmake_parse_arguments(ARG "" "ENTRY" "" ${ARGN})
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(name ${source} NAME)
  get_target_property(destination ${target} ORVANE_SHADER_DESTINATION)
  if(name MATCHES "\\.vert$")
    set(stage VERTEX)
    set(entry VSMain)
  elseif(name MATCHES "\\.frag$")
    set(stage FRAGMENT)
    set(entry PSMain)
  elseif(name MATCHES "\\.comp$")
    set(stage COMPUTE)
    set(entry CSMain)
  else()
    message(FATAL_ERROR "shader ${source}: the name must end in .vert, .frag or .comp")
  endif()
  if(ARG_ENTRY)
    set(entry ${ARG_ENTRY})
  endif()
  get_property(include_dirs GLOBAL PROPERTY ORVANE_SHADER_INCLUDE_DIRS)
  list(TRANSFORM include_dirs PREPEND -I)

  set(outputs "")
  foreach(mode full fallback)
    set(output ${destination}/${mode}/${name}.spv)
    # Dependency files stay out of the shader folder, which ships.
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/shader-deps/${target}/${mode}/${name}.d)
    set(defines -DORVANE_${stage}_SHADER=1)
    if(mode STREQUAL full)
      list(APPEND defines -DORVANE_BINDLESS_FULL=1)
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}/${mode} ${CMAKE_CURRENT_BINARY_DIR}/shader-deps/${target}/${mode}
      COMMAND ${ORVANE_GLSLANG} -V --target-env vulkan1.3 --quiet -e ${entry} --source-entrypoint main
              ${defines} ${include_dirs} --depfile ${depfile} -o ${output} ${source}
      COMMAND ${ORVANE_SPIRV_VAL} --target-env vulkan1.3 ${output}
      DEPENDS ${source}
      DEPFILE ${depfile}
      COMMENT "Compiling shader ${name} (${mode} bindless table)"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
endfunction()
