# Runs chunk-scan once and checks its exit status and output.
#   -DTOOL=<program> [-DEMULATOR=<wine>] -DARGS=<a,b,...> -DEXPECT_STATUS=<n>
#   -DEXPECT_OUTPUT=<regex> [-DMAKE_FILE=<path>]
# MAKE_FILE (named @FILE@ in ARGS) first writes a file of 10 distinct 1000-byte pieces and a short
# tail, for the tool to scan against itself.
if(MAKE_FILE)
  set(content "")
  foreach(i RANGE 9)
    string(REPEAT "${i}abcdefghijklmnopqrstuvwxyz" 38 piece)
    string(SUBSTRING "${piece}" 0 1000 piece)
    string(APPEND content "${piece}")
  endforeach()
  string(APPEND content "tail")
  file(WRITE "${MAKE_FILE}" "${content}")
endif()
string(REPLACE "@FILE@" "${MAKE_FILE}" ARGS "${ARGS}")
string(REPLACE "," ";" ARGS "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${out}${err}")
endif()
