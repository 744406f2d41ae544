# Makes the manual: takes the groff source SOURCE, puts the text of each
# script in place of its ".LISTING <path>" line and the text a run printed in
# place of its ".OUTPUT <path> <title>" line, the paths taken from the project
# folder ROOT (so the listings and numbers in the manual are always the files
# of the tree), puts the figure drawn from the chart file FIGURE_CHART and the
# report FIGURE_REPORT of a refinement in place of the ".FIGURE" line, writes
# the whole into WORK and runs GROFF on it (UTF-8 input, ms macros, pictures,
# tables, PDF output) into OUTPUT.
#
#   cmake -DGROFF=… -DSOURCE=… -DROOT=… -DWORK=… -DOUTPUT=…
#         -DFIGURE_CHART=… -DFIGURE_REPORT=… -P BuildManual.cmake

foreach(var GROFF SOURCE ROOT WORK OUTPUT FIGURE_CHART FIGURE_REPORT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildManual.cmake needs -D${var}=…")
  endif()
endforeach()

file(READ "${SOURCE}" text)
string(REPLACE "\r" "" text "${text}")

# A listing is shown as it stands: backslashes print as themselves and no
# line of it can be read as a groff request.
function(manual_verbatim out file)
  if(NOT EXISTS "${ROOT}/${file}")
    message(FATAL_ERROR "The manual shows ${file}, which is not in ${ROOT}")
  endif()
  file(READ "${ROOT}/${file}" listing)
  string(REPLACE "\r" "" listing "${listing}")
  string(REGEX REPLACE "\n+$" "" listing "${listing}")
  string(REPLACE "\\" "\\e" listing "${listing}")
  # Quotes, the circumflex and the tilde as the plain characters they are.
  string(REPLACE "'" "\\(aq" listing "${listing}")
  string(REPLACE "`" "\\(ga" listing "${listing}")
  string(REPLACE "^" "\\(ha" listing "${listing}")
  string(REPLACE "~" "\\(ti" listing "${listing}")
  string(REPLACE "\n" "\n\\&" listing "${listing}")
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "\n\\.LISTING [^\n]+" markers "${text}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^\n\\.LISTING +" "" name "${marker}")
  string(STRIP "${name}" name)
  manual_verbatim(listing "${name}")
  get_filename_component(title "${name}" NAME)
  if(NOT name MATCHES "^docs/manual/runs/")
    set(title "${name}")
  endif()
  string(REPLACE "${marker}" "\n.LS ${title}\n\\&${listing}\n.LE" text "${text}")
endforeach()

# What a run printed: ".OUTPUT <file> <title>", the excerpt kept in the tree.
string(REGEX MATCHALL "\n\\.OUTPUT [^\n]+" markers "${text}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^\n\\.OUTPUT +" "" line "${marker}")
  if(NOT line MATCHES "^([^ ]+) +(.+)$")
    message(FATAL_ERROR "The manual's line .OUTPUT ${line} needs a file and a title")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(title "${CMAKE_MATCH_2}")
  manual_verbatim(listing "${name}")
  string(REPLACE "${marker}" "\n.LS \"${title}\"\n\\&${listing}\n.LE" text "${text}")
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/ManualFigure.cmake")
if(text MATCHES "\n\\.FIGURE\n")
  manual_figure(figure "${FIGURE_CHART}" "${FIGURE_REPORT}")
  string(REPLACE "\n.FIGURE\n" "\n${figure}\n" text "${text}")
endif()

file(MAKE_DIRECTORY "${WORK}")
set(assembled "${WORK}/dovrakel.ms")
file(WRITE "${assembled}" "${text}")

execute_process(
  COMMAND "${GROFF}" -k -Kutf8 -p -t -ms -Tpdf -ww -Wbreak "${assembled}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  ERROR_VARIABLE messages
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "groff could not make the manual from ${assembled}:\n${messages}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
