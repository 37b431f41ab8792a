# Creates the Wine prefix of a build tree once; later runs reuse it.
if(EXISTS "${PREFIX}/system.reg")
  return()
endif()
execute_process(COMMAND wineboot -i RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot -i failed with ${rc}")
endif()
execute_process(COMMAND wineserver -w)
