# Compiles each probe with the flags of the layer it pretends to belong to, where it must stop
# at its forbidden include, and with the flags of a layer that may see both of its headers,
# where it must compile: so the refusal comes from the layers and from nothing else.
#   cmake -DCXX=compiler -DFLAGS=<build>/layers -DPROBES=<source>/tests/layers -P check_layers.cmake
set(probes
  # file                 layer  header it must not see   a layer that sees both
  "ui_reaches_game.cpp|ui|game/city_game.h|game"
  "model_reaches_ui.cpp|model|ui/hud.h|ui")
set(failed 0)
foreach(probe IN LISTS probes)
  string(REPLACE "|" ";" probe "${probe}")
  list(GET probe 0 file)
  list(GET probe 1 layer)
  list(GET probe 2 header)
  list(GET probe 3 wider)
  execute_process(COMMAND ${CXX} @${FLAGS}/${layer}.flags -fsyntax-only ${PROBES}/${file}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # The first error must be the include itself (g++: "No such file", clang: "file not found").
  string(REGEX MATCH "[^\n]*error[^\n]*" first_error "${out}")
  if(rc EQUAL 0)
    message(SEND_ERROR "${file} compiles as ${layer}, though ${layer} may not see ${header}")
    set(failed 1)
  elseif(NOT first_error MATCHES "${header}.*(No such file|file not found)")
    message(SEND_ERROR "${file} as ${layer} fails, but not at ${header}:\n${out}")
    set(failed 1)
  else()
    message(STATUS "${file}: refused as ${layer} (${first_error})")
  endif()
  execute_process(COMMAND ${CXX} @${FLAGS}/${wider}.flags -fsyntax-only ${PROBES}/${file}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${file} does not compile as ${wider} either:\n${out}")
    set(failed 1)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the layers do not hold")
endif()
