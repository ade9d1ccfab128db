# Lists in `out` every include of a header under one of the folders `prefixes` (a regex
# alternation such as "editor|commands") made by a file of `folders` under src/.
function(find_includes out prefixes)
  set(sources "")
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found ${SOURCE_DIR}/src/${folder}/*.cpp ${SOURCE_DIR}/src/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(hits "")
  foreach(f ${sources})
    file(STRINGS ${f} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]((${prefixes})/[^>\"]+)")
        string(APPEND hits "${f}: #include ${CMAKE_MATCH_1}\n")
      endif()
    endforeach()
  endforeach()
  set(${out} "${hits}" PARENT_SCOPE)
endfunction()

# The shared libraries point away from the editor: nothing in src/panel, src/output,
# TRACER, the stroke fonts, SCRIBE and ARROWS, or the figure programs may include a header
# of src/editor or src/commands, so those programs link them without MAIN.
find_includes(failures "editor|commands" panel output tracer fonts annotate figures)
if(failures)
  message(FATAL_ERROR "a shared library reaches into the editor:\n${failures}")
endif()

# Within MAIN the commands sit above the editor's core: src/editor knows them only as the
# command table's data, so a change to one menu's fields or commands rebuilds that menu
# alone.
find_includes(failures "commands" editor)
if(failures)
  message(FATAL_ERROR "the editor's core includes a command header:\n${failures}")
endif()
message(STATUS "library direction kept")
