# Runs a worked example for the manual: copies the files of the folder EXAMPLE
# into WORK, refines SCRIPT there with the program EXE as the manual tells the
# reader to (walk mode, the report and the chart, the script left as it is)
# and keeps its chart file and report as CHART and REPORT. A run that records
# errors or writes no chart stops the build.
#
#   cmake -DEXE=… -DEXAMPLE=… -DSCRIPT=… -DWORK=… -DCHART=… -DREPORT=… -P RunExample.cmake

foreach(var EXE EXAMPLE SCRIPT WORK CHART REPORT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunExample.cmake needs -D${var}=…")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}/run")
file(MAKE_DIRECTORY "${WORK}/run")
file(GLOB files "${EXAMPLE}/*")
file(COPY ${files} DESTINATION "${WORK}/run")
get_filename_component(stem "${SCRIPT}" NAME_WE)

execute_process(
  COMMAND "${EXE}" "${SCRIPT}" -W -r -c -n
  WORKING_DIRECTORY "${WORK}/run"
  OUTPUT_FILE "${WORK}/run/terminal.txt"
  ERROR_FILE "${WORK}/run/terminal.txt"
  RESULT_VARIABLE status)
set(chart "${WORK}/run/${stem} - Chart.txt")
set(report "${WORK}/run/${stem} - Result.txt")
if(NOT status EQUAL 0 OR EXISTS "${WORK}/run/${stem} - Errors.txt" OR NOT EXISTS "${chart}" OR NOT EXISTS "${report}")
  file(READ "${WORK}/run/terminal.txt" terminal)
  message(FATAL_ERROR "The run of ${SCRIPT} for the manual failed (status ${status}):\n${terminal}")
endif()
file(COPY_FILE "${chart}" "${CHART}")
file(COPY_FILE "${report}" "${REPORT}")
