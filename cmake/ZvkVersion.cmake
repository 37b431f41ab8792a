# The kit's one version, PROJECT_VERSION (set in the top-level project()),
# and the places it is stamped into.
#
# zvk_platform_version.h: the ZVK_PLATFORM_VERSION_MAJOR/MINOR/PATCH macros
# that the three public headers include. It is generated into the build tree
# and put on every target's include path (the directory property below), so
# the headers work from the source tree as they are; it is installed beside
# them.
set(ZVK_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/zvk_platform_version.h.in
  ${ZVK_GENERATED_INCLUDE_DIR}/zvk_platform_version.h @ONLY)
include_directories(${ZVK_GENERATED_INCLUDE_DIR})

set(ZVK_PRODUCT_NAME "ZVK platform kit")

# zvk_version_resource(<target> DESCRIPTION <text>)
# Windows: a version resource (file and product version, product name,
# description, file name) compiled with the mingw resource compiler into
# <target>. Elsewhere does nothing.
function(zvk_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ZVK_RC_FILE_TYPE "VFT_APP")
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  else()
    set(ZVK_RC_FILE_TYPE "VFT_DLL")
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(ZVK_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(ZVK_RC_FILE_NAME "${name}${suffix}")
  set(ZVK_RC_INTERNAL_NAME "${name}")
  set(rc ${CMAKE_BINARY_DIR}/generated/version_resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/version_resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
