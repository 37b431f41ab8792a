# What `cmake --install` lays out for a game developer, for every preset:
#
#   include/                 the public headers, in the folders a game includes
#                            them from (client/, solstice/, capture_probe/), and
#                            version/zvk_platform_version.h, which they include
#   lib/                     Linux: the shared objects. Windows: the mingw
#                            import libraries (.dll.a), a module-definition file
#                            (.def) per DLL and the MSVC import libraries (.lib)
#   bin/                     the Windows DLLs; the tools
#   lib/cmake/ZVKPlatform/   the CMake package: find_package(ZVKPlatform 1.0)
#                            gives ZVK::Platform, ZVK::SolsticeNative and
#                            ZVK::CaptureProbe, and the header-only C++ layers
#                            over the first two, ZVK::PlatformCpp and
#                            ZVK::SolsticeCpp (include/zvk/)
#   ZVK.*.dll, .xml, .config the C# assemblies (bin/ on Windows, lib/ on Linux;
#                            ZvkDotnetAssemblies.cmake)
#   README.md, CHANGELOG.md, LICENSE, docs/protocol.md, examples/
#                            the kit's README (docs/kit-readme.md), its
#                            quick start and C# example projects
#
# Included at the end of the top-level CMakeLists, once every target exists.
include(CMakePackageConfigHelpers)

set(ZVK_LIBRARY_TARGETS zvk_platform solstice_native capture_probe)
set(ZVK_TOOL_TARGETS zvk_host chunk_scan zvk_capture_probe_check)

zvk_version_resource(zvk_platform DESCRIPTION "ZVK platform client library, ${ZVK_BITS}-bit")
zvk_version_resource(solstice_native DESCRIPTION "SolsticeNative chunk matcher")
zvk_version_resource(capture_probe DESCRIPTION "CaptureProbe desktop duplication probe")
zvk_version_resource(zvk_host DESCRIPTION "zvk_host: a platform host that starts a game")
zvk_version_resource(chunk_scan DESCRIPTION "chunk-scan: SolsticeNative's chunk scan")
zvk_version_resource(zvk_capture_probe_check DESCRIPTION "zvk_capture_probe_check: CaptureProbe's answer")

# The package names the libraries after what a game links.
set_target_properties(zvk_platform PROPERTIES EXPORT_NAME Platform)
set_target_properties(solstice_native PROPERTIES EXPORT_NAME SolsticeNative)
set_target_properties(capture_probe PROPERTIES EXPORT_NAME CaptureProbe)

foreach(target IN LISTS ZVK_LIBRARY_TARGETS)
  # The libraries' own CMakeLists put the source tree on their include path
  # for the targets of this build; installed, the include folder takes its
  # place (install(TARGETS ... INCLUDES DESTINATION) below).
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    set(build_only "")
    foreach(dir IN LISTS dirs)
      list(APPEND build_only "$<BUILD_INTERFACE:${dir}>")
    endforeach()
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${build_only})
  endif()
  # LibZVKPlatform64.dll.a rather than libLibZVKPlatform64.dll.a: the import
  # library is named like its DLL, as the .lib beside it.
  set_target_properties(${target} PROPERTIES IMPORT_PREFIX "")
endforeach()

# Linux tools find the kit's shared objects in ../lib.
if(NOT WIN32)
  set_target_properties(${ZVK_TOOL_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
endif()

install(TARGETS ${ZVK_LIBRARY_TARGETS} EXPORT ZVKPlatformTargets
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION lib
  ARCHIVE DESTINATION lib
  INCLUDES DESTINATION include)
install(TARGETS ${ZVK_TOOL_TARGETS} RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/client/zvk_platform.h DESTINATION include/client)
install(FILES ${PROJECT_SOURCE_DIR}/solstice/solstice_native.h DESTINATION include/solstice)
install(FILES ${PROJECT_SOURCE_DIR}/capture_probe/capture_probe.h DESTINATION include/capture_probe)
install(FILES ${PROJECT_SOURCE_DIR}/version/zvk_platform_version.h DESTINATION include/version)

# The C++ layers: headers only, each target carrying its library.
set_target_properties(zvk_platform_cpp PROPERTIES EXPORT_NAME PlatformCpp)
set_target_properties(zvk_solstice_cpp PROPERTIES EXPORT_NAME SolsticeCpp)
install(TARGETS zvk_platform_cpp zvk_solstice_cpp EXPORT ZVKPlatformTargets
  INCLUDES DESTINATION include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zvk DESTINATION include
  FILES_MATCHING PATTERN "*.hpp")

# Windows: for studios on the Microsoft toolchain, a module-definition file
# made from each DLL's export table and an MSVC-format import library made
# from that with LLVM's dlltool.
if(WIN32)
  find_program(ZVK_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
  find_program(ZVK_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
  if(ZVK_BITS EQUAL 64)
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  set(msvc_files "")
  foreach(target IN LISTS ZVK_LIBRARY_TARGETS)
    get_target_property(name ${target} OUTPUT_NAME)
    set(def ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.def)
    set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
    add_custom_command(OUTPUT ${def} ${lib}
      COMMAND ${ZVK_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/dll_exports_def.py
              --objdump ${CMAKE_OBJDUMP} --dll $<TARGET_FILE:${target}> --out ${def}
      COMMAND ${ZVK_LLVM_DLLTOOL} -m ${machine} -d ${def} -D ${name}.dll -l ${lib}
      DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/dll_exports_def.py
              ${PROJECT_SOURCE_DIR}/cmake/pe_exports.py
      COMMENT "Module-definition file and MSVC import library of ${name}.dll"
      VERBATIM)
    list(APPEND msvc_files ${def} ${lib})
  endforeach()
  add_custom_target(zvk_msvc_import_libraries ALL DEPENDS ${msvc_files})
  install(FILES ${msvc_files} DESTINATION lib)
endif()

set(ZVK_PACKAGE_DIR lib/cmake/ZVKPlatform)
install(EXPORT ZVKPlatformTargets NAMESPACE ZVK:: DESTINATION ${ZVK_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/templates/ZVKPlatformConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/ZVKPlatformConfig.cmake
  INSTALL_DESTINATION ${ZVK_PACKAGE_DIR})
# A 1.x kit satisfies any request for 1.y with y <= x; the file also refuses
# a kit of the other pointer size.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/ZVKPlatformConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/ZVKPlatformConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/ZVKPlatformConfigVersion.cmake
  DESTINATION ${ZVK_PACKAGE_DIR})

# What the kit's folder holds beside the build: its own README (not the
# repository's), the changes, the licence, the protocol reference, and the
# example projects that the README's quick start builds against the kit.
install(FILES ${PROJECT_SOURCE_DIR}/docs/kit-readme.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/protocol.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/protocol.md DESTINATION docs)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/quick_start/CMakeLists.txt
              ${PROJECT_SOURCE_DIR}/examples/quick_start/game.cpp
              ${PROJECT_SOURCE_DIR}/examples/quick_start/declined-purchase.json
  DESTINATION examples/quick_start)
install(FILES ${PROJECT_SOURCE_DIR}/examples/dotnet_game/Game.cs
              ${PROJECT_SOURCE_DIR}/examples/dotnet_game/dotnet_game.csproj
  DESTINATION examples/dotnet_game)

# The C# assemblies, in every kit.
include(${CMAKE_CURRENT_LIST_DIR}/ZvkDotnetAssemblies.cmake)
