# The C# assemblies that ship with the kit (the archives and the NuGet
# package), built with the .NET SDK from the SDK-style projects of
# bindings/dotnet: deterministic, so that the archives stay byte-identical
# from one build to the next, and documented (an XML file beside each).
# Every build that links like a game's (not the sanitizer builds, not
# clang) makes them, for Windows and Linux alike: the assemblies hold no
# native code. (The linux-x64 build also compiles the same sources with
# Mono's mcs for its tests: bindings/dotnet/CMakeLists.txt.)
#
#   ZVK_DOTNET_ARTIFACTS/bin/ZVK.<name>/release_<framework>/
#       ZVK.<name>.dll, .xml, .dll.config, for net462 and netstandard2.0
#
# Installed: the net462 build (it runs on the .NET Framework 4.6.2 and later,
# Mono, Unity and .NET) beside the native libraries, bin/ on Windows and
# lib/ on Linux; on Linux also the lib-prefixed names of the native
# libraries, which Mono tries by itself.
#
# Included by ZvkInstall.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/ZvkDotnetOption.cmake)
if(NOT ZVK_BUILD_DOTNET_ASSEMBLIES)
  return()
endif()

set(ZVK_DOTNET_ARTIFACTS ${CMAKE_BINARY_DIR}/dotnet)
# The .NET SDK's own settings for every command that runs it: no telemetry,
# no first-run text, and no build server left running after the build.
set(ZVK_DOTNET_COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
    DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 ${ZVK_DOTNET})
set(_bindings ${PROJECT_SOURCE_DIR}/bindings/dotnet)
file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
  ${_bindings}/Platform/*.cs ${_bindings}/Platform/*.in ${_bindings}/Platform/*.csproj
  ${_bindings}/Platform/*.config ${_bindings}/Solstice/*.cs ${_bindings}/Solstice/*.csproj
  ${_bindings}/Solstice/*.config ${_bindings}/CaptureProbe/*.cs
  ${_bindings}/CaptureProbe/*.csproj ${_bindings}/CaptureProbe/*.config ${_bindings}/Shared/*.cs)
set(_stamp ${ZVK_DOTNET_ARTIFACTS}/assemblies.stamp)
add_custom_command(OUTPUT ${_stamp}
  COMMAND ${ZVK_DOTNET_COMMAND} build ${_bindings}/ZVK.Bindings.slnx -c Release
          --artifacts-path ${ZVK_DOTNET_ARTIFACTS} --disable-build-servers -nologo -v:q
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${_sources} ${_bindings}/ZVK.Bindings.slnx ${_bindings}/Directory.Build.props
          ${_bindings}/Directory.Build.targets ${PROJECT_SOURCE_DIR}/version/zvk_platform_version.h
  COMMENT "dotnet build of the C# assemblies"
  VERBATIM)
add_custom_target(zvk_dotnet_assemblies ALL DEPENDS ${_stamp})

if(WIN32)
  set(_destination bin)
else()
  set(_destination lib)
endif()
foreach(name Platform Solstice CaptureProbe)
  set(dir ${ZVK_DOTNET_ARTIFACTS}/bin/ZVK.${name}/release_net462)
  install(FILES ${dir}/ZVK.${name}.dll ${dir}/ZVK.${name}.xml ${dir}/ZVK.${name}.dll.config
    DESTINATION ${_destination})
endforeach()
if(NOT WIN32)
  # lib<name>.so beside each shared object, as the link it is.
  foreach(target zvk_platform solstice_native capture_probe)
    get_target_property(name ${target} OUTPUT_NAME)
    set(link ${CMAKE_BINARY_DIR}/generated/lib${name}.so)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
    file(CREATE_LINK ${name}.so ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION lib)
  endforeach()
endif()
