# cmake -DSOURCE_DIR=... -DLAYERS=layers.cmake -DWIDGET_HEADER_DIRS=... -P checklayers.cmake
#
# Fails, listing every offending line, when
#  - a file of a library without widgets includes a Qt widget header (<QWidget>,
#    <QtWidgets/...>, <QPushButton> ...) or a header of any ui/ folder;
#  - a file includes a header of a library that its own library does not link (directly
#    or through the libraries below it): an arrow pointing up or sideways;
#  - a file under tools/ includes anything of src/ beyond data/ and common/.
# src/data and src/common link nothing of ours, so any care-domain include there
# (residents/, services/, users/, shell/ ...) fails by the second rule.
# An include is judged by the file the compiler takes: a quoted one is looked for beside
# the including file first ("../services/catalogue.h" from src/residents is services/),
# and steps back are taken out ("data/../services/catalogue.h" is services/ too).
cmake_policy(SET CMP0057 NEW)   # if(... IN_LIST ...)
cmake_policy(SET CMP0054 NEW)   # if(owner STREQUAL "tools"): a quoted word, not the list of that name
include(${LAYERS})

set(widgetHeaders "")
foreach(dir IN LISTS WIDGET_HEADER_DIRS)
  file(GLOB entries RELATIVE ${dir} ${dir}/Q*)
  list(APPEND widgetHeaders ${entries})
endforeach()
if(NOT widgetHeaders)
  message(FATAL_ERROR "layering: no Qt widget headers found in '${WIDGET_HEADER_DIRS}'")
endif()

# The library that owns `path` and the folder of its DIRS it lies in: the longest DIRS
# entry the path starts with ("residents/ui/infopage.h": trovix_residents_ui, residents/ui).
function(owner_of path layerVar dirVar)
  set(bestLayer "")
  set(bestDir "")
  set(bestLength 0)
  foreach(layer IN LISTS LAYERS)
    foreach(dir IN LISTS LAYER_${layer}_DIRS)
      string(LENGTH "${dir}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      if(head STREQUAL "${dir}/" AND length GREATER bestLength)
        set(bestLayer ${layer})
        set(bestDir ${dir})
        set(bestLength ${length})
      endif()
    endforeach()
  endforeach()
  set(${layerVar} "${bestLayer}" PARENT_SCOPE)
  set(${dirVar} "${bestDir}" PARENT_SCOPE)
endfunction()

set(problems "")
set(checked 0)

# The path under src/ of the header that `include`, written with `delimiter` in `file`,
# names: beside `file` first for a quoted include, then as written; ".." steps taken out.
# A header outside src/ keeps its "../" in front, and so belongs to no library.
function(included_path file delimiter include pathVar)
  set(path "${include}")
  if(delimiter STREQUAL "\"")
    get_filename_component(here "${file}" DIRECTORY)
    if(EXISTS "${here}/${include}")
      set(found "${here}/${include}")
      cmake_path(NORMAL_PATH found)
      cmake_path(RELATIVE_PATH found BASE_DIRECTORY "${SOURCE_DIR}/src" OUTPUT_VARIABLE path)
      set(${pathVar} "${path}" PARENT_SCOPE)
      return()
    endif()
  endif()
  cmake_path(NORMAL_PATH path)
  set(${pathVar} "${path}" PARENT_SCOPE)
endfunction()

function(check_file file relative owner allowed widgetsAllowed)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1" delimiter "${line}")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" include "${line}")
    included_path("${file}" "${delimiter}" "${include}" path)
    if(NOT widgetsAllowed)
      # QtWidgets and every module of widgets built on it (QtPdfWidgets, QtSvgWidgets ...).
      string(REGEX MATCH "^Qt[A-Za-z]*Widgets(/|$)" moduleInclude "${include}")
      list(FIND widgetHeaders "${include}" widgetIndex)
      if(moduleInclude OR NOT widgetIndex EQUAL -1)
        list(APPEND problems "${relative}: includes the widget header <${include}>, and widgets belong in a ui/ folder")
        continue()
      endif()
      if(path MATCHES "(^|/)ui/")
        list(APPEND problems "${relative}: includes \"${include}\", a header of a ui/ folder, from logic")
        continue()
      endif()
    endif()
    owner_of("${path}" layer folder)
    if(folder AND NOT folder IN_LIST allowed)
      if(owner STREQUAL "trovix_data")
        list(APPEND problems "${relative}: includes \"${include}\": src/data and src/common know nothing of care and include only data/ and common/")
      elseif(owner STREQUAL "tools")
        list(APPEND problems "${relative}: includes \"${include}\": the tools stand on the data layer alone (data/ and common/)")
      else()
        list(APPEND problems "${relative}: includes \"${include}\", but ${owner} does not link the library of ${folder}/")
      endif()
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(relative IN LISTS sources)
  owner_of("${relative}" owner ownDir)
  if(NOT owner)
    list(APPEND problems "src/${relative}: belongs to no library (add its folder to a trovix_add_library DIRS)")
    continue()
  endif()
  check_file(${SOURCE_DIR}/src/${relative} "src/${relative}" ${owner} "${LAYER_${owner}_ALLOWED}" ${LAYER_${owner}_WIDGETS})
  math(EXPR checked "${checked} + 1")
endforeach()

file(GLOB_RECURSE tools RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
foreach(relative IN LISTS tools)
  check_file(${SOURCE_DIR}/${relative} "${relative}" tools "${LAYER_trovix_data_DIRS}" OFF)
  math(EXPR checked "${checked} + 1")
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering: ${count} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "layering: ${checked} files, every include points down the layers")
