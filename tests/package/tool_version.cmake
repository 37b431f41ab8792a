# Runs `TOOL --version` (under EMULATOR when set) and expects exit status 0
# and exactly one line, "NAME VERSION".
#   cmake -DTOOL= -DNAME= -DVERSION= [-DEMULATOR=] -P tool_version.cmake
execute_process(COMMAND ${EMULATOR} ${TOOL} --version RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${NAME} ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version: status ${rc}, printed '${out}' '${err}', "
                      "expected '${NAME} ${VERSION}'")
endif()
message(STATUS "${out}")
