# The NuGet package as a .NET or Mono developer meets it: packs it from this
# build (its assemblies and this target's native libraries), restores it
# into a game project from a local folder feed, builds the project for .NET
# (net10.0) and for Mono (net462), and runs both under the development host,
# which the C# sample game answers fully only when every view works. Also
# checks the package's layout.
#
# cmake -DDOTNET= -DMONO= -DSOURCE_DIR= -DASSEMBLIES= -DNATIVE_DIR= -DRID= -DHOST=
#       -P nuget_test.cmake
cmake_minimum_required(VERSION 3.21)
include(${SOURCE_DIR}/cmake/ZvkVersion.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

execute_process(COMMAND mktemp -d -t zvk-nuget.XXXXXX OUTPUT_VARIABLE work
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(feed ${work}/feed)
set(dotnet ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
    DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 ${DOTNET})

run("packing" ${CMAKE_COMMAND} -DDOTNET=${DOTNET} -DSOURCE_DIR=${SOURCE_DIR}
  -DASSEMBLIES=${ASSEMBLIES} -DNATIVE=${RID}=${NATIVE_DIR} -DWORK=${work}/pack -DFEED=${feed}
  -P ${SOURCE_DIR}/cmake/ZvkNugetPackage.cmake)
set(package ${feed}/ZVKPlatform.${ZVK_KIT_VERSION}.nupkg)

# The layout .NET expects: the assemblies with their documentation under
# lib/, the native libraries under runtimes/<rid>/native/.
file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${work}/layout)
foreach(file
    lib/net462/ZVK.Platform.dll lib/net462/ZVK.Platform.xml lib/netstandard2.0/ZVK.Solstice.dll
    lib/netstandard2.0/ZVK.CaptureProbe.xml build/ZVKPlatform.targets
    build/ZVK.Platform.dll.config runtimes/${RID}/native/LibZVKPlatform64.so
    runtimes/${RID}/native/SolsticeNative.so README.md ZVKPlatform.nuspec)
  if(NOT EXISTS ${work}/layout/${file})
    message(FATAL_ERROR "the package holds no ${file} (left in ${work})")
  endif()
endforeach()

# A project that restores it from the feed. Its own packages folder keeps
# this build's package out of the machine's cache (a package of the same
# version there would be taken instead); the machine's cache serves the
# rest.
execute_process(COMMAND ${DOTNET} nuget locals global-packages --list
  OUTPUT_VARIABLE locals COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*global-packages: *([^\n]*).*" "\\1" machine_cache "${locals}")
set(game ${work}/game)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/nuget_consumer/dotnet_game.csproj
          ${SOURCE_DIR}/examples/dotnet_game/Game.cs DESTINATION ${game})
file(WRITE ${game}/nuget.config "<configuration>
  <packageSources>
    <add key=\"kit\" value=\"${feed}\" />
  </packageSources>
  <config>
    <add key=\"globalPackagesFolder\" value=\"${work}/packages\" />
  </config>
  <fallbackPackageFolders>
    <add key=\"machine\" value=\"${machine_cache}\" />
  </fallbackPackageFolders>
</configuration>
")
run("building the game" ${dotnet} build ${game}/dotnet_game.csproj -c Release -nologo -v:q
  -p:ZvkVersion=${ZVK_KIT_VERSION} --disable-build-servers)

# .NET: the program's own launcher. Mono: a script, as a launcher starts
# any game, that runs the assembly with its arguments.
set(out ${game}/bin/Release)
set(mono_game ${out}/net462/${RID}/dotnet_game)
file(WRITE ${mono_game} "#!/bin/sh\nexec \"${MONO}\" \"$(dirname \"$0\")/dotnet_game.exe\" \"$@\"\n")
file(CHMOD ${mono_game} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(program ${out}/net10.0/${RID}/dotnet_game ${mono_game})
  run("${program} under the host" ${HOST} ${program})
  if(NOT output MATCHES "dotnet game: every request has its answer")
    message(FATAL_ERROR "${program} printed:\n${output}")
  endif()
  message(STATUS "${program}: every request has its answer")
endforeach()

file(REMOVE_RECURSE ${work})
