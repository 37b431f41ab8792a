# The step every package test script takes: run a command, and stop the
# script with the command's output when it fails. A script sets `work`, its
# scratch folder, which a failure names and leaves behind; commands run in
# `run_in` when it is set, in `work` otherwise. `output` receives what the
# command printed.
function(run what)
  if(DEFINED run_in)
    set(directory ${run_in})
  else()
    set(directory ${work})
  endif()
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${directory} RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n(left in ${work})")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
