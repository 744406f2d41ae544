# The manual's figure of a refinement, drawn from the run's own files: the
# chart file (tab-separated x, y, yc, yb, re after a header line) gives the
# observed, calculated and difference curves, the report gives the 2θ of
# every reflection of its reflection tables and the fit figures of the
# caption. The result is a pic picture with its caption, for groff -p.
#
# CMake has integer arithmetic only, so the numbers go into the picture as
# they are written in the files and pic scales them; CMake finds the ranges
# from their integer parts.

function(manual_figure out chart report)
  foreach(file "${chart}" "${report}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "The manual's figure needs ${file}")
    endif()
  endforeach()

  file(STRINGS "${chart}" rows ENCODING UTF-8)
  list(POP_FRONT rows) # the header x y yc yb re
  set(observed "")
  set(calculated "")
  set(difference "")
  set(ymax 0)
  set(remin 0)
  set(remax 0)
  set(first "")
  foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(LENGTH fields count)
    if(count LESS 5)
      continue()
    endif()
    list(GET fields 0 x)
    list(GET fields 1 y)
    list(GET fields 2 yc)
    list(GET fields 4 re)
    if(first STREQUAL "")
      set(first ${x})
      set(join "from")
    else()
      set(join " to")
    endif()
    set(last ${x})
    string(APPEND observed "${join} P(${x},${y})")
    string(APPEND calculated "${join} P(${x},${yc})")
    string(APPEND difference "${join} D(${x},${re})")
    foreach(value ${y} ${yc})
      string(REGEX MATCH "^-?[0-9]+" whole "${value}")
      if(whole GREATER ymax)
        set(ymax ${whole})
      endif()
    endforeach()
    string(REGEX MATCH "^-?[0-9]+" whole "${re}")
    if(whole LESS remin)
      set(remin ${whole})
    endif()
    if(whole GREATER remax)
      set(remax ${whole})
    endif()
  endforeach()
  if(first STREQUAL "")
    message(FATAL_ERROR "The chart file ${chart} holds no points")
  endif()
  math(EXPR remin "${remin} - 1")
  math(EXPR remax "${remax} + 1")

  # A reflection line of the report: index, user mark, h, k, l, multiplicity,
  # d and 2θ, each followed by a tab; the values may carry an uncertainty.
  file(STRINGS "${report}" lines ENCODING UTF-8)
  set(ticks "")
  set(reflections 0)
  set(figures "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\t\t[0-9]+\t[^\t]*\t-?[0-9]+\t-?[0-9]+\t-?[0-9]+\t[0-9]+\t[^\t]+\t([0-9.]+)")
      string(APPEND ticks "line from P(${CMAKE_MATCH_1},tick0) to P(${CMAKE_MATCH_1},tick1)\n")
      math(EXPR reflections "${reflections} + 1")
    elseif(line MATCHES "Chi²: .*, Rwp: ")
      string(FIND "${line}" "Chi²: " at) # after the byte-order mark, where the file starts with it
      string(SUBSTRING "${line}" ${at} -1 figures)
    endif()
  endforeach()
  if(reflections EQUAL 0 OR figures STREQUAL "")
    message(FATAL_ERROR "The report ${report} holds no reflection table or no fit figures")
  endif()

  set(${out} ".KF
.PS
x0 = ${first}; x1 = ${last}
ymax = ${ymax}; remin = ${remin}; remax = ${remax}
gap = 0.03*ymax
tick0 = -gap; tick1 = -2.2*gap
d0 = tick1 - gap - remax
y0 = d0 + remin - gap
sx = 6/(x1 - x0); sy = 3.2/(ymax - y0)
define P {((\$1 - x0)*sx, (\$2 - y0)*sy)}
define D {((\$1 - x0)*sx, (\$2 + d0 - y0)*sy)}
box wid (x1 - x0)*sx ht (ymax - y0)*sy with .sw at (0, 0) thickness 0.4
line ${observed} colour \"red\" thickness 0.3
line ${calculated} colour \"black\" thickness 0.3
line ${difference} colour \"blue\" thickness 0.3
${ticks}for t = 20 to x1 by 20 do { line from P(t, y0) to P(t, y0 + 0.02*(ymax - y0)); sprintf(\"%g\", t) below at P(t, y0) }
\"2\\[*h] (degrees)\" at P((x0 + x1)/2, y0) - (0, 0.3)
.PE
.sp 0.5
.LP
\\fBFigure 1.\\fP The refined anglesite pattern as this build's program draws it:
the observed counts \\f(CWy\\fP (red), the calculated pattern \\f(CWyc\\fP (black)
and, below, the difference \\f(CWre\\fP (blue, calculated minus observed, on the
same scale), with a mark at the 2θ of each of the ${reflections} reflections of the
report (the Kα1 positions). The report's fit figures: ${figures}.
.KE" PARENT_SCOPE)
endfunction()
