# Runs the C# sample game under the development host as a person would,
# "zvk_host mono dotnet_game.exe": the host finds mono in PATH, and Mono
# takes the first argument as the assembly, so "/pn NAME" must come after it.
#   cmake -DHOST=<zvk_host> -DGAME=<dotnet_game.exe> -P mono_game.cmake
execute_process(COMMAND ${HOST} --quiet mono ${GAME}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
foreach(expected "connected to the platform host" "user 1001, token \"dev-access-token-1\""
                 "  requests        ")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no '${expected}' (exit status ${status}):\n${out}${err}")
  endif()
endforeach()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}:\n${out}${err}")
endif()
