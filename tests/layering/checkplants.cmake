# cmake -DWORK_DIR=... -DCHECKER=checklayers.cmake -DLAYERS=layers.cmake -DWIDGET_HEADER_DIRS=... -P checkplants.cmake
#
# The layering check itself, on small trees made here: each holds one file with one
# include (a plant) beside the headers it names. Every include against the layers must
# fail the check naming its file, and every include along them must pass, so that the
# check can neither miss a plant nor fail on anything at all.
cmake_policy(SET CMP0057 NEW)   # if(... IN_LIST ...)

# case name | file of the plant | the include line | "pass", or what the failure must say
set(cases
  "widget header|src/residents/probe.cpp|#include <QWidget>|widget header <QWidget>"
  "module of widgets|src/residents/probe.cpp|#include <QtPdfWidgets/QPdfView>|widget header <QtPdfWidgets/QPdfView>"
  "ui header from logic|src/residents/probe.cpp|#include \"../shell/ui/pagecontext.h\"|a header of a ui/ folder"
  "sideways|src/residents/probe.cpp|#include \"services/catalogue.h\"|does not link the library of services/"
  "sideways, beside the file|src/residents/probe.cpp|#include \"../services/catalogue.h\"|does not link the library of services/"
  "sideways, stepping back|src/residents/probe.cpp|#include \"data/../services/catalogue.h\"|does not link the library of services/"
  "care in data, beside the file|src/data/probe.cpp|#include \"../residents/residentlist.h\"|src/data and src/common know nothing of care"
  "tool beside src|tools/probe.cpp|#include \"../src/services/catalogue.h\"|the tools stand on the data layer alone"
  "down|src/residents/probe.cpp|#include \"stations/stations.h\"|pass"
  "down, beside the file|src/residents/probe.cpp|#include \"../stations/stations.h\"|pass"
  "own folder|src/residents/probe.cpp|#include \"residentlist.h\"|pass"
  "data in data|src/data/probe.cpp|#include \"paradox/pxfile.h\"|pass"
  "data from a tool|tools/probe.cpp|#include \"../src/data/value.h\"|pass"
)
set(headers
  src/residents/residentlist.h src/services/catalogue.h src/stations/stations.h
  src/shell/ui/pagecontext.h src/data/value.h src/data/paradox/pxfile.h)

set(failures "")
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 line)
  list(GET parts 3 expected)
  set(tree ${WORK_DIR}/plant${n})
  math(EXPR n "${n} + 1")
  file(REMOVE_RECURSE ${tree})
  foreach(header IN LISTS headers)
    file(WRITE ${tree}/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/${file} "${line}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS=${LAYERS} "-DWIDGET_HEADER_DIRS=${WIDGET_HEADER_DIRS}"
            -P ${CHECKER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "pass")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name} (${line}): the check failed on an include along the layers:\n${err}")
    endif()
  else()
    string(FIND "${err}" "${file}: " namesFile)
    string(FIND "${err}" "${expected}" saysWhy)
    if(rc EQUAL 0 OR namesFile EQUAL -1 OR saysWhy EQUAL -1)
      list(APPEND failures "${name} (${line}): the check let it through or did not say \"${expected}\":\n${out}${err}")
    endif()
  endif()
endforeach()

list(LENGTH failures count)
if(count GREATER 0)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "layering check: ${count} of ${n} plants judged wrongly:\n${text}")
endif()
message(STATUS "layering check: ${n} plants judged as they should be")
