# trovix_add_library(<name> DIRS <folder>... SOURCES <file>... [LINKS <target>...] [WIDGETS])
#
# One library of the terminal: a subsystem's logic (trovix_residents) or its pages and
# dialogs (trovix_residents_ui, WIDGETS). DIRS are the folders under src/ whose files it
# owns ("residents", "residents/ui"); LINKS are the libraries below it that it uses.
#
# Every library is a shared object linked with --no-undefined, so a call into a library
# that is not among its LINKS fails to link the library itself, whatever the order of a
# later link line. A library without WIDGETS may not link a widget library at all.
# The layering test (tests/layering) checks the includes against the same links.
function(trovix_add_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DIRS;SOURCES;LINKS" ${ARGN})
  if(NOT ARG_DIRS)
    message(FATAL_ERROR "trovix_add_library(${name}): DIRS names the folders under src/ it owns")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})

  set(allowed ${ARG_DIRS})
  foreach(link IN LISTS ARG_LINKS)
    if(link STREQUAL "Qt6::Widgets" AND NOT ARG_WIDGETS)
      message(FATAL_ERROR "${name} is logic: it may not link Qt6::Widgets (widgets belong in a ui/ library)")
    endif()
    get_property(isOurs GLOBAL PROPERTY TROVIX_LAYER_${link}_DIRS SET)
    if(NOT isOurs)
      continue()
    endif()
    get_property(linkWidgets GLOBAL PROPERTY TROVIX_LAYER_${link}_WIDGETS)
    if(linkWidgets AND NOT ARG_WIDGETS)
      message(FATAL_ERROR "${name} is logic: it may not link the widget library ${link}")
    endif()
    get_property(below GLOBAL PROPERTY TROVIX_LAYER_${link}_ALLOWED)
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)

  set_property(GLOBAL PROPERTY TROVIX_LAYER_${name}_DIRS "${ARG_DIRS}")
  set_property(GLOBAL PROPERTY TROVIX_LAYER_${name}_ALLOWED "${allowed}")
  set_property(GLOBAL PROPERTY TROVIX_LAYER_${name}_WIDGETS "${ARG_WIDGETS}")
  set_property(GLOBAL APPEND PROPERTY TROVIX_LAYERS ${name})
endfunction()

# Writes what every library owns and may include, for the layering test.
function(trovix_write_layers file)
  get_property(layers GLOBAL PROPERTY TROVIX_LAYERS)
  set(text "# Written by CMake from the libraries' links: owned folders, folders it may include, widgets.\n")
  foreach(name IN LISTS layers)
    get_property(dirs GLOBAL PROPERTY TROVIX_LAYER_${name}_DIRS)
    get_property(allowed GLOBAL PROPERTY TROVIX_LAYER_${name}_ALLOWED)
    get_property(widgets GLOBAL PROPERTY TROVIX_LAYER_${name}_WIDGETS)
    if(NOT widgets)
      set(widgets OFF)
    endif()
    string(APPEND text "list(APPEND LAYERS ${name})\n"
                       "set(LAYER_${name}_DIRS \"${dirs}\")\n"
                       "set(LAYER_${name}_ALLOWED \"${allowed}\")\n"
                       "set(LAYER_${name}_WIDGETS ${widgets})\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
