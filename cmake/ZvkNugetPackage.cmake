# Makes the NuGet package ZVKPlatform.<version>.nupkg with `dotnet pack`:
# lays out its files (bindings/dotnet/package/ZVKPlatform.csproj says where
# each goes) and packs them into FEED, a folder that serves as a local
# package source.
#
# cmake -DDOTNET=<dotnet> -DSOURCE_DIR=<repository> -DASSEMBLIES=<artifacts>
#       -DNATIVE=<rid>=<folder>[;<rid>=<folder>...] -DWORK=<scratch> -DFEED=<folder>
#       -P ZvkNugetPackage.cmake
#
# ASSEMBLIES is the artifacts folder of the assemblies' build
# (cmake/ZvkDotnetAssemblies.cmake); each NATIVE folder holds the native
# libraries of its runtime identifier (linux-x64, linux-x86, win-x64,
# win-x86) under their shipped names. Used by the package test
# (tests/package/nuget_test.cmake, one runtime) and by scripts/package.sh
# (all four).
cmake_minimum_required(VERSION 3.21)
include(${SOURCE_DIR}/cmake/ZvkVersion.cmake)

set(files ${WORK}/files)
file(REMOVE_RECURSE ${files})
foreach(framework net462 netstandard2.0)
  foreach(name Platform Solstice CaptureProbe)
    set(dir ${ASSEMBLIES}/bin/ZVK.${name}/release_${framework})
    foreach(file ZVK.${name}.dll ZVK.${name}.xml)
      if(NOT EXISTS ${dir}/${file})
        message(FATAL_ERROR "no ${dir}/${file} (made by the zvk_dotnet_assemblies target)")
      endif()
      file(COPY ${dir}/${file} DESTINATION ${files}/lib/${framework})
    endforeach()
    if(framework STREQUAL "net462")
      file(COPY ${dir}/ZVK.${name}.dll.config DESTINATION ${files}/build)
    endif()
  endforeach()
endforeach()
set(package_sources ${SOURCE_DIR}/bindings/dotnet/package)
file(COPY ${package_sources}/ZVKPlatform.targets DESTINATION ${files}/build)
file(COPY ${package_sources}/ZVKPlatform.targets DESTINATION ${files}/buildTransitive)
file(COPY ${package_sources}/README.md DESTINATION ${files})

foreach(pair IN LISTS NATIVE)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 rid)
  list(GET pair 1 dir)
  if(rid MATCHES "^win-")
    set(suffix .dll)
  elseif(rid MATCHES "^linux-")
    set(suffix .so)
  else()
    message(FATAL_ERROR "unknown runtime identifier ${rid}")
  endif()
  if(rid MATCHES "x64$")
    set(client LibZVKPlatform64)
  else()
    set(client LibZVKPlatform32)
  endif()
  foreach(library ${client} SolsticeNative CaptureProbe)
    if(NOT EXISTS ${dir}/${library}${suffix})
      message(FATAL_ERROR "no ${dir}/${library}${suffix} for ${rid}")
    endif()
    file(COPY ${dir}/${library}${suffix} DESTINATION ${files}/runtimes/${rid}/native
      FOLLOW_SYMLINK_CHAIN)
  endforeach()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
          DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
          ${DOTNET} pack ${package_sources}/ZVKPlatform.csproj -nologo -v:q
          -p:ZvkPackageFiles=${files} -o ${FEED} --artifacts-path ${WORK}/artifacts
          --disable-build-servers
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(package ${FEED}/ZVKPlatform.${ZVK_KIT_VERSION}.nupkg)
if(NOT rc EQUAL 0 OR NOT EXISTS ${package})
  message(FATAL_ERROR "dotnet pack failed (${rc}):\n${out}")
endif()
message(STATUS "NuGet package: ${package}")
