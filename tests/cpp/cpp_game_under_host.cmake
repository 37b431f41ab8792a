# Runs the C++ sample game (examples/cpp_game) and "hello login" under the
# development host and checks what they print: every kind of request
# answered through its callable, the declined purchase and the send whose
# pipe the host closed as error results, and the README's "hello login"
# being the file that is built.
#
# From the installed kit (KIT_BUILD_DIR given): installs the kit from that
# build tree into a fresh directory, builds examples/cpp_game there with
# find_package as a studio would, and runs the game under the installed
# zvk_host. Otherwise runs the programs HOST, GAME and HELLO of the build
# tree.
#
# cmake -DSOURCE_DIR= -DSCENARIO= -DSYSTEM_NAME= -DEMULATOR=
#       (-DKIT_BUILD_DIR= -DGENERATOR= -DCROSSCOMPILING= -DCXX_COMPILER= -DCXX_FLAGS=
#        | -DHOST= -DGAME= -DHELLO=)
#       -P cpp_game_under_host.cmake
cmake_minimum_required(VERSION 3.21)

function(run what)
  cmake_parse_arguments(ARG "" "IN" "" ${ARGN})
  if(NOT ARG_IN)
    set(ARG_IN ${work})
  endif()
  execute_process(COMMAND ${ARG_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${ARG_IN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}\n(left in ${work})")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect text)
  foreach(pattern IN LISTS ARGN)
    if(NOT text MATCHES "${pattern}")
      message(FATAL_ERROR "expected ${pattern} in:\n${text}\n(left in ${work})")
    endif()
  endforeach()
endfunction()

execute_process(COMMAND mktemp -d -t zvk-cpp-game.XXXXXX OUTPUT_VARIABLE work
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(exe "")
if(SYSTEM_NAME STREQUAL "Windows")
  set(exe .exe)
endif()

# The README shows hello_login.cc as it is.
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/cpp_game/hello_login.cc hello_source)
string(FIND "${readme}" "```cpp\n${hello_source}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show examples/cpp_game/hello_login.cc as it is")
endif()

if(KIT_BUILD_DIR)
  run("cmake --install" ${CMAKE_COMMAND} --install ${KIT_BUILD_DIR} --prefix ${work}/kit)
  set(toolchain -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
  if(CROSSCOMPILING)
    list(APPEND toolchain -DCMAKE_SYSTEM_NAME=${SYSTEM_NAME})
  endif()
  run("configuring the game" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/cpp_game
    -B ${work}/build -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${work}/kit
    ${toolchain})
  run("building the game" ${CMAKE_COMMAND} --build ${work}/build)
  set(HOST ${work}/kit/bin/zvk_host${exe})
  set(GAME ${work}/build/cpp_game${exe})
  set(HELLO ${work}/build/hello_login${exe})
endif()

# The host starts the game by the name it is given; under Wine a bare name
# found in the working directory, natively the full path.
foreach(program GAME HELLO)
  get_filename_component(${program}_DIR ${${program}} DIRECTORY)
  if(EMULATOR)
    get_filename_component(${program}_NAME ${${program}} NAME)
  else()
    set(${program}_NAME ${${program}})
  endif()
endforeach()

# Quiet: the host prints only its summary, after the game has ended, so that
# no line of its own lands between the game's lines.
run("the C++ game under the host" ${EMULATOR} ${HOST} --quiet --app-request-ids 11,22
  --scenario ${SCENARIO} ${GAME_NAME} --timeout 60 IN ${GAME_DIR})
set(n "\r?\n")
expect("${output}"
  "cpp game: Initialize\\(\"1234\"\\) = Success \\(0\\)"
  "cpp game: started for 2 app request id\\(s\\)"
  "app request id 1: 22"
  "answer to Login \\(request [0-9]+\\): zvk_AccessToken${n}    user id +1001"
  "token +dev-access-token-1"
  "permissions +public_profile email user_friends"
  "logged in +yes"
  "answer to FeedShare \\(request [0-9]+\\): zvk_FeedShare${n}    post id +5001"
  "answer to PurchaseIap \\(request [0-9]+\\): zvk_Purchase${n}    error +The payment was declined\\."
  "status +failed"
  "error code +402"
  "error message +card_declined"
  "product id +https://example.com/products/sword"
  "status +completed"
  "to +2001,2002${n}    sent +no"
  "account 1: type 2 \\(ZORVEK_KELVANE\\)"
  "answer to AppRequestResult::Send \\(request [0-9]+\\): zvk_AppRequest${n}    error +Failed to read the answer from the server\\."
  "cpp game: every request has its answer"
  "requests +11: .*app_request_send 1, app_event 3"
  "closes +1"
  "game exit status 0")
message(STATUS "${output}")

run("hello login under the host" ${EMULATOR} ${HOST} --quiet ${HELLO_NAME} IN ${HELLO_DIR})
expect("${output}" "hello, user 1001")

file(REMOVE_RECURSE ${work})
