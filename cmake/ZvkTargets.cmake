# Helpers shared by the deliverables' CMakeLists.

# zvk_shared_library(<target> OUTPUT_NAME <name> EXPORTS_MAP <file>
#                    BUILDING_DEFINE <macro> CORE <static library>
#                    EXPORT_SOURCES <files...>)
# A shipped shared library, assembled the same way for every deliverable: a
# core without exports (a static library that tests, tools and benchmarks
# also link) plus the export files, which hold nothing but exports.
# Hidden visibility everywhere; on Linux a version script keeps every symbol
# but the listed exports local (inline functions of the standard library
# would otherwise leak into the dynamic symbol table). BUILDING_DEFINE is the
# library's own "building" macro, set privately on the export files so that
# a target that links the library and includes its header imports, never
# exports.
function(zvk_shared_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORTS_MAP;BUILDING_DEFINE;CORE" "EXPORT_SOURCES" ${ARGN})
  add_library(${target} SHARED ${ARG_EXPORT_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
  target_compile_definitions(${target} PRIVATE ${ARG_BUILDING_DEFINE})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_CORE})
  if(NOT WIN32 AND ARG_EXPORTS_MAP)
    target_link_options(${target} PRIVATE
      "-Wl,--version-script=${ARG_EXPORTS_MAP}" "-Wl,--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS_MAP})
  endif()
endfunction()
