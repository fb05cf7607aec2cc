# Fails the build when a library that Brisvane.exe should load at its first call
# (delay-loaded) is still in its ordinary import table, so that it would load at start
# again (run with cmake -P after the link).
#   -DOBJDUMP=<objdump> -DEXE=<Brisvane.exe> -DDELAY_LOADED=<"x.dll;y.dll">
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${EXE}")
endif()
string(TOLOWER "${dump}" dump)
foreach(name IN LISTS DELAY_LOADED)
  string(TOLOWER "${name}" name)
  string(REPLACE "." "\\." pattern "${name}")
  if(dump MATCHES "dll name: ${pattern}\n")
    message(FATAL_ERROR "${EXE} imports ${name} at start; it should load it at the first call")
  endif()
endforeach()
