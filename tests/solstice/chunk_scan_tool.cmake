# Runs chunk-scan once and checks its exit status and output.
#   -DTOOL=<program> [-DEMULATOR=<wine>] -DARGS=<a,b,...> -DEXPECT_STATUS=<n>
#   -DEXPECT_OUTPUT=<regex> [-DMAKE_FILE=<path>] [-DFIRST_ARGS=<a,b,...>]
# MAKE_FILE (named @FILE@ in ARGS) first writes a file of 10 distinct 1000-byte pieces and a short
# tail, for the tool to scan against itself. Beside it come @FOLDER@, a folder that holds a copy
# of the file, the file behind three more bytes in a subfolder, and an empty file; @TABLE@, a
# table file's path; and @BADTABLE@, a table file whose second line is malformed. FIRST_ARGS,
# when given, runs the tool once before (it must succeed), for instance to write @TABLE@.
if(MAKE_FILE)
  set(content "")
  foreach(i RANGE 9)
    string(REPEAT "${i}abcdefghijklmnopqrstuvwxyz" 38 piece)
    string(SUBSTRING "${piece}" 0 1000 piece)
    string(APPEND content "${piece}")
  endforeach()
  string(APPEND content "tail")
  file(WRITE "${MAKE_FILE}" "${content}")
  set(folder "${MAKE_FILE}.folder")
  file(REMOVE_RECURSE "${folder}")
  file(WRITE "${folder}/copy.txt" "${content}")
  file(WRITE "${folder}/sub/shifted.txt" "xyz${content}")
  file(WRITE "${folder}/empty.txt" "")
  file(WRITE "${MAKE_FILE}.bad.table" "# comment\n12 0123 1000 extra\n")
endif()
foreach(list ARGS FIRST_ARGS)
  string(REPLACE "@FILE@" "${MAKE_FILE}" ${list} "${${list}}")
  string(REPLACE "@FOLDER@" "${MAKE_FILE}.folder" ${list} "${${list}}")
  string(REPLACE "@TABLE@" "${MAKE_FILE}.table" ${list} "${${list}}")
  string(REPLACE "@BADTABLE@" "${MAKE_FILE}.bad.table" ${list} "${${list}}")
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()
if(FIRST_ARGS)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${FIRST_ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "first run: exit status ${status}\n${out}${err}")
  endif()
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${out}${err}")
endif()
