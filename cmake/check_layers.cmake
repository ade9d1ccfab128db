# The shared libraries point away from the editor: nothing in src/panel, src/output or
# TRACER may include a header of src/editor or src/commands, so TRACER links them without
# MAIN.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/panel/*.cpp ${SOURCE_DIR}/src/panel/*.h
     ${SOURCE_DIR}/src/output/*.cpp ${SOURCE_DIR}/src/output/*.h
     ${SOURCE_DIR}/src/tracer/*.cpp ${SOURCE_DIR}/src/tracer/*.h)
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
