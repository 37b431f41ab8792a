# Installs the kit from a build tree, moves the installed tree elsewhere (a
# studio unpacks it wherever it likes) and builds a studio's project against
# it in a fresh directory outside the source and build trees: once with CMake
# through find_package, once with the plain compiler, naming the headers and
# the library files the README names. Runs what it built (under the
# emulator, Wine, for Windows) and checks that nothing refers back into the
# kit's source or build tree.
#
# cmake -DKIT_SOURCE_DIR= -DKIT_BUILD_DIR= -DCONSUMER_SOURCE_DIR= -DVERSION=
#       -DCLIENT_LIBRARY= -DGENERATOR= -DSYSTEM_NAME= -DCROSSCOMPILING=
#       -DC_COMPILER= -DCXX_COMPILER= -DC_FLAGS= -DCXX_FLAGS= -DEMULATOR=
#       -P consumer_test.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

# Fails when a file under `dir` names the kit's source or build tree.
function(expect_no_kit_paths dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${dir}/*)
  foreach(file IN LISTS files)
    if(file MATCHES "\\.(o|obj|exe|a|so|dll|lib)$|/CMakeFiles/.*\\.bin$")
      continue()
    endif()
    file(READ ${file} text)
    foreach(kit_dir IN ITEMS ${KIT_SOURCE_DIR} ${KIT_BUILD_DIR})
      string(FIND "${text}" "${kit_dir}/" at)
      if(at GREATER -1)
        message(FATAL_ERROR "${file} names ${kit_dir} (left in ${work})")
      endif()
    endforeach()
  endforeach()
endfunction()

function(expect_output program pattern)
  run("${program}" ${EMULATOR} ${program})
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${program} printed:\n${output}\nexpected ${pattern}")
  endif()
  message(STATUS "${output}")
endfunction()

execute_process(COMMAND mktemp -d -t zvk-consumer.XXXXXX OUTPUT_VARIABLE work
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The installed kit, moved after installing.
run("cmake --install" ${CMAKE_COMMAND} --install ${KIT_BUILD_DIR} --prefix ${work}/staging)
file(RENAME ${work}/staging ${work}/kit)
set(kit ${work}/kit)
expect_no_kit_paths(${kit}/include)
expect_no_kit_paths(${kit}/lib/cmake)

file(COPY ${CONSUMER_SOURCE_DIR}/ DESTINATION ${work}/src)

# With CMake.
set(toolchain -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(CROSSCOMPILING)
  list(APPEND toolchain -DCMAKE_SYSTEM_NAME=${SYSTEM_NAME})
endif()
run("configuring the consumer" ${CMAKE_COMMAND} -S ${work}/src -B ${work}/build
  -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${kit} ${toolchain})
run("building the consumer" ${CMAKE_COMMAND} --build ${work}/build)
expect_no_kit_paths(${work}/build)
set(exe "")
if(SYSTEM_NAME STREQUAL "Windows")
  set(exe .exe)
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
expect_output(${work}/build/consumer_game${exe} "consumer game: kit ${version_pattern}, zvk_AccessToken")
expect_output(${work}/build/consumer_host${exe} "consumer host: SSE4.2 (yes|no), duplication")
expect_output(${work}/build/consumer_cpp_game${exe}
  "consumer C\\+\\+ game: kit ${version_pattern}, NoPipeName: zvk_AccessToken")

# With the plain compiler: the include folder, and the import library (the
# MSVC-format .lib, which mingw's linker reads too) or the shared object.
file(MAKE_DIRECTORY ${work}/plain)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
set(plain ${C_COMPILER} ${c_flags} -I ${kit}/include
  -DEXPECTED_MAJOR=${major} -DEXPECTED_MINOR=${minor} -DEXPECTED_PATCH=${patch}
  ${work}/src/game.c -o ${work}/plain/game${exe})
if(SYSTEM_NAME STREQUAL "Windows")
  list(APPEND plain ${kit}/lib/${CLIENT_LIBRARY}.lib -static)
  file(COPY ${kit}/bin/${CLIENT_LIBRARY}.dll DESTINATION ${work}/plain)
else()
  list(APPEND plain ${kit}/lib/${CLIENT_LIBRARY}.so -Wl,-rpath,${kit}/lib)
endif()
run("compiling the game with the plain compiler" ${plain})
expect_output(${work}/plain/game${exe} "consumer game: kit ${version_pattern}")

file(REMOVE_RECURSE ${work})
