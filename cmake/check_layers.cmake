# The shared libraries point away from the editor: nothing in src/panel, src/output,
# TRACER, the stroke fonts, SCRIBE and ARROWS, or the figure programs may include a header
# of src/editor or src/commands, so those programs link them without MAIN.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/panel/*.cpp ${SOURCE_DIR}/src/panel/*.h
     ${SOURCE_DIR}/src/output/*.cpp ${SOURCE_DIR}/src/output/*.h
     ${SOURCE_DIR}/src/tracer/*.cpp ${SOURCE_DIR}/src/tracer/*.h
     ${SOURCE_DIR}/src/fonts/*.cpp ${SOURCE_DIR}/src/fonts/*.h
     ${SOURCE_DIR}/src/annotate/*.cpp ${SOURCE_DIR}/src/annotate/*.h
     ${SOURCE_DIR}/src/figures/*.cpp ${SOURCE_DIR}/src/figures/*.h)
set(failures "")
foreach(f ${sources})
  file(STRINGS ${f} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]((editor|commands)/[^>\"]+)")
      string(APPEND failures "${f}: #include ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "a shared library reaches into the editor:\n${failures}")
endif()
message(STATUS "library direction kept")
