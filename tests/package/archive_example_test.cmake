# The kit's folder as a new user meets it, with nothing else: its README is
# the kit's own, its C# assemblies are there, and the quick start works as
# the README says. The example project is configured and built inside the
# kit's folder against the kit's CMake package, and the game runs under the
# kit's own zvk_host with the scenario beside it; for Windows it is
# cross-built with a usual mingw-w64 toolchain file (which re-roots the
# package search, hence ZVKPlatform_DIR), must import no mingw runtime DLL,
# and runs under Wine. With DOTNET, the C# example is built and run too.
#
# Either KIT (an unpacked archive: scripts/package.sh) or KIT_BUILD_DIR (a
# build tree, installed into a fresh folder, which is then moved as an
# unpacked archive would lie anywhere).
#
# cmake [-DKIT= | -DKIT_BUILD_DIR=] -DSYSTEM_NAME=Linux|Windows -DC_COMPILER=
#       -DCXX_COMPILER= [-DCXX_FLAGS=] [-DOBJDUMP=] [-DEMULATOR=wine] [-DDOTNET=]
#       -P archive_example_test.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

function(expect what text)
  foreach(line IN LISTS ARGN)
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what}: no \"${line}\" in:\n${text}\n(left in ${work})")
    endif()
  endforeach()
endfunction()

execute_process(COMMAND mktemp -d -t zvk-kit.XXXXXX OUTPUT_VARIABLE work
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(KIT_BUILD_DIR)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${KIT_BUILD_DIR} --prefix ${work}/staging
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${work}/staging ${work}/kit)
  set(kit ${work}/kit)
else()
  set(kit ${KIT})
endif()
set(run_in ${kit})  # the README's commands run in the kit's folder

# What the README promises is there.
file(READ ${kit}/README.md readme)
expect("the kit's README" "${readme}" "## What is in this folder" "## Five minutes: the first game")
if(readme MATCHES "scripts/|--preset")
  message(FATAL_ERROR "the kit's README sends the reader to the repository")
endif()
if(SYSTEM_NAME STREQUAL "Windows")
  set(libraries ${kit}/bin)
  set(exe .exe)
else()
  set(libraries ${kit}/lib)
  set(exe "")
endif()
foreach(file ZVK.Platform.dll ZVK.Platform.xml ZVK.Solstice.dll ZVK.Solstice.xml
             ZVK.CaptureProbe.dll ZVK.CaptureProbe.xml ZVK.Platform.dll.config)
  if(NOT EXISTS ${libraries}/${file})
    message(FATAL_ERROR "the kit holds no ${libraries}/${file}")
  endif()
endforeach()

# The quick start: configure and build as the README says.
set(build ${kit}/build/quick_start)
set(configure ${CMAKE_COMMAND} -S ${kit}/examples/quick_start -B ${build} -DCMAKE_BUILD_TYPE=Release)
if(SYSTEM_NAME STREQUAL "Windows")
  get_filename_component(bin ${CXX_COMPILER} DIRECTORY)
  get_filename_component(name ${CXX_COMPILER} NAME)
  string(REGEX REPLACE "-g\\+\\+.*$" "" triple "${name}")
  file(WRITE ${work}/mingw.cmake "set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${C_COMPILER})
set(CMAKE_CXX_COMPILER ${CXX_COMPILER})
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
")
  list(APPEND configure --toolchain ${work}/mingw.cmake
       -DZVKPlatform_DIR=${kit}/lib/cmake/ZVKPlatform)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${kit} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
       "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
endif()
run("configuring the quick start" ${configure})
run("building the quick start" ${CMAKE_COMMAND} --build ${build})
set(game ${build}/first_game${exe})

if(SYSTEM_NAME STREQUAL "Windows")
  # The game imports the kit's DLL and Windows' own, no mingw runtime DLL.
  run("reading the game's imports" ${OBJDUMP} -p ${game})
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${output}")
  foreach(import IN LISTS imports)
    if(import MATCHES "libstdc|libgcc|libwinpthread")
      message(FATAL_ERROR "first_game.exe needs a mingw runtime DLL: ${import}")
    endif()
  endforeach()
  expect("the game's imports" "${imports}" "LibZVKPlatform64.dll")
endif()

run("the quick start under zvk_host" ${EMULATOR} ${kit}/bin/zvk_host${exe}
  --scenario ${kit}/examples/quick_start/declined-purchase.json ${game})
expect("the quick start" "${output}"
  "first game: Initialised and connected to the platform host."
  "first game: logged in as user"
  "first game: purchase declined: The payment was declined. (card_declined)"
  "first game: done")
message(STATUS "the quick start ran from ${kit}")

# The C# start, with the .NET SDK.
if(DOTNET)
  run("building the C# example" ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1
    DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 ${DOTNET} build
    ${kit}/examples/dotnet_game -c Release -nologo -v:q --disable-build-servers)
  run("the C# example under zvk_host" ${kit}/bin/zvk_host
    ${kit}/examples/dotnet_game/bin/Release/net10.0/dotnet_game)
  expect("the C# example" "${output}" "dotnet game: every request has its answer")
  message(STATUS "the C# example ran from ${kit}")
endif()

file(REMOVE_RECURSE ${work})
