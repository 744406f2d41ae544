# Makes the manual: takes the groff source SOURCE, puts the text of each
# script in place of its ".LISTING <path>" line, the path taken from the
# project folder ROOT (so the listings in the manual are always the files of
# the tree), writes the whole into WORK and runs GROFF on it (UTF-8 input,
# ms macros, tables, PDF output) into OUTPUT.
#
#   cmake -DGROFF=… -DSOURCE=… -DROOT=… -DWORK=… -DOUTPUT=… -P BuildManual.cmake

foreach(var GROFF SOURCE ROOT WORK OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildManual.cmake needs -D${var}=…")
  endif()
endforeach()

file(READ "${SOURCE}" text)
string(REPLACE "\r" "" text "${text}")

# A listing is shown as it stands: backslashes print as themselves and no
# line of it can be read as a groff request.
string(REGEX MATCHALL "\n\\.LISTING [^\n]+" markers "${text}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^\n\\.LISTING +" "" name "${marker}")
  string(STRIP "${name}" name)
  if(NOT EXISTS "${ROOT}/${name}")
    message(FATAL_ERROR "The manual lists ${name}, which is not in ${ROOT}")
  endif()
  file(READ "${ROOT}/${name}" listing)
  string(REPLACE "\r" "" listing "${listing}")
  string(REGEX REPLACE "\n+$" "" listing "${listing}")
  string(REPLACE "\\" "\\e" listing "${listing}")
  # Quotes, the circumflex and the tilde as the plain characters they are.
  string(REPLACE "'" "\\(aq" listing "${listing}")
  string(REPLACE "`" "\\(ga" listing "${listing}")
  string(REPLACE "^" "\\(ha" listing "${listing}")
  string(REPLACE "~" "\\(ti" listing "${listing}")
  string(REPLACE "\n" "\n\\&" listing "${listing}")
  string(REPLACE "${marker}" "\n.LS ${name}\n\\&${listing}\n.LE" text "${text}")
endforeach()

file(MAKE_DIRECTORY "${WORK}")
set(assembled "${WORK}/dovrakel.ms")
file(WRITE "${assembled}" "${text}")

execute_process(
  COMMAND "${GROFF}" -k -Kutf8 -t -ms -Tpdf -ww -Wbreak "${assembled}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  ERROR_VARIABLE messages
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "groff could not make the manual from ${assembled}:\n${messages}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
