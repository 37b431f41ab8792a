# Helpers shared by the deliverables' CMakeLists.

# zvk_shared_library(<target> OUTPUT_NAME <name> EXPORTS_MAP <file>
#                    BUILDING_DEFINE <macro>)
# A shipped shared library: hidden visibility everywhere; on Linux a version
# script keeps every symbol but the listed exports local (inline functions of
# the standard library would otherwise leak into the dynamic symbol table).
# BUILDING_DEFINE is the library's own "building" macro, set privately so that
# a target that links it and includes its header imports, never exports.
function(zvk_shared_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORTS_MAP;BUILDING_DEFINE" "" ${ARGN})
  add_library(${target} SHARED)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
  target_compile_definitions(${target} PRIVATE ${ARG_BUILDING_DEFINE})
  if(NOT WIN32 AND ARG_EXPORTS_MAP)
    target_link_options(${target} PRIVATE
      "-Wl,--version-script=${ARG_EXPORTS_MAP}" "-Wl,--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS_MAP})
  endif()
endfunction()
