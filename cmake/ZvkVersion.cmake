# The kit's one version, from version/zvk_platform_version.h, which the
# three public headers include (so they carry it from the source tree and
# installed alike). Included before project(), which takes ZVK_KIT_VERSION;
# from there PROJECT_VERSION stamps the version resources, the package
# version file, the archives' names and the tools.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../version/zvk_platform_version.h _zvk_version_lines
  REGEX "^#define ZVK_PLATFORM_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
set(ZVK_KIT_VERSION "")
foreach(part MAJOR MINOR PATCH)
  set(_zvk_number "")
  foreach(line IN LISTS _zvk_version_lines)
    if(line MATCHES "_${part} ([0-9]+)$")
      set(_zvk_number ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(_zvk_number STREQUAL "")
    message(FATAL_ERROR "version/zvk_platform_version.h defines no ZVK_PLATFORM_VERSION_${part}")
  endif()
  list(APPEND ZVK_KIT_VERSION ${_zvk_number})
endforeach()
list(JOIN ZVK_KIT_VERSION "." ZVK_KIT_VERSION)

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
