# Builds a small tree with one file for each rule of the layer check, runs
# the check on it and compares what it reports with what it must report.
file(REMOVE_RECURSE ${TREE})
file(WRITE ${TREE}/docs/architecture.md "# Layers\n```layers\nplatform\nlow   # comment\nhigh mixed/one\nmid/*\n```\n")
file(WRITE ${TREE}/platform/Device.cpp "#include <SDL.h>\n#include <GL/gl.h>\n")
file(WRITE ${TREE}/low/A.h "#include \"high/B.h\"\n#include <string>\n#include \"platform/Device.h\"\n")
file(WRITE ${TREE}/platform/Device.h "#pragma once\n")
file(WRITE ${TREE}/high/B.h "#pragma once\n#include \"low/A.h\"\n  #  include <SDL2/SDL.h>\n")
file(WRITE ${TREE}/mid/area/C.cpp "#include \"high/B.h\"\n#include \"mixed/two/D.h\"\n")
file(WRITE ${TREE}/mixed/two/D.h "#pragma once\n")
file(WRITE ${TREE}/tests/platform_gfx/T.cpp "#include <SDL.h>\n#include \"high/B.h\"\n")
file(WRITE ${TREE}/tests/other/T.cpp "#include <GL/glext.h>\n")
file(WRITE ${TREE}/build-x/Generated.cpp "#include <SDL.h>\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
set(expected
  "low/A.h: includes high/B.h from a higher layer"
  "high/B.h: includes <SDL2/SDL.h>; only platform/ may include SDL or GL headers"
  "mid/area/C.cpp: includes mixed/two/D.h, whose folder is not in the layer order"
  "mixed/two/D.h: its folder is not in the layer order of docs/architecture.md"
  "tests/other/T.cpp: includes <GL/glext.h>; only platform/ may include SDL or GL headers"
  "5 violation(s)")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the report: ${line}\nreport:\n${report}")
  endif()
endforeach()
string(REGEX MATCHALL "\n[^\n]*: (includes|its folder)" lines "\n${report}")
list(LENGTH lines count)
if(result EQUAL 0 OR NOT count EQUAL 5)
  message(FATAL_ERROR "expected a failure with 5 violations, got result ${result}:\n${report}")
endif()
