# Makes a delay-import library from an ordinary import library (run with cmake -P at
# build time): every function the import library offers is listed in a module
# definition, from which dlltool writes a library whose calls load the DLL at the first
# call instead of at the program's start. Members of the import library that are code
# of their own (helpers some system libraries carry) are copied in as they are.
#   -DNM=<nm> -DAR=<ar> -DDLLTOOL=<dlltool> -DIMPORT_LIB=<libX.a> -DDLL=<X.dll> -DOUT=<libX_delay.a>
#   -DX86=ON for 32-bit libraries, whose names carry the compiler's leading underscore;
#   -DKILL_AT=ON when their stdcall names carry "@<bytes>" that the DLL's own names lack
#   (the system's libraries; not ours, which export the names as the compiler made them).
foreach(var NM AR DLLTOOL IMPORT_LIB DLL OUT)
  if(NOT ${var})
    message(FATAL_ERROR "DelayImportLib.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${IMPORT_LIB}")
endif()

# "__imp_<name>" (64-bit) or "__imp__<name>" (32-bit) names each import; a function also
# has its plain name as a code symbol, data has only the "__imp_" one.
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(functions "")
set(imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ I __imp_(.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-fA-F]+ T (.+)$")
    list(APPEND functions "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(def "LIBRARY \"${DLL}\"\nEXPORTS\n")
set(count 0)
foreach(import IN LISTS imports)
  list(FIND functions "${import}" at)
  if(at EQUAL -1)
    continue()  # data cannot be delay-loaded; nothing of the program imports any
  endif()
  if(X86 AND import MATCHES "^_")
    string(SUBSTRING "${import}" 1 -1 import)  # dlltool adds the compiler's underscore again
  endif()
  string(APPEND def "${import}\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no functions found in ${IMPORT_LIB}")
endif()

get_filename_component(dir "${OUT}" DIRECTORY)
get_filename_component(stem "${OUT}" NAME_WE)
set(def_file "${dir}/${stem}.def")
file(WRITE "${def_file}" "${def}")
set(kill "")
if(KILL_AT)
  set(kill --kill-at)
endif()
file(REMOVE "${OUT}")
execute_process(COMMAND ${DLLTOOL} ${kill} --input-def "${def_file}" --dllname "${DLL}" --output-delaylib "${OUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUT}")
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUT}")
endif()

# The members that import nothing (no idata symbol) are the import library's own code.
execute_process(COMMAND ${NM} -A --defined-only ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
execute_process(COMMAND ${AR} t ${IMPORT_LIB} OUTPUT_VARIABLE members RESULT_VARIABLE result2)
if(NOT result EQUAL 0 OR NOT result2 EQUAL 0)
  message(FATAL_ERROR "cannot list the members of ${IMPORT_LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(importing "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[^:]+:([^:]+):[0-9a-fA-F]+ I ")
    list(APPEND importing "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]+" members "${members}")
set(own "")
foreach(member IN LISTS members)
  list(FIND importing "${member}" at)
  if(at EQUAL -1)
    list(APPEND own "${member}")
  endif()
endforeach()
if(own)
  set(work "${dir}/${stem}_members")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ${AR} x ${IMPORT_LIB} ${own} WORKING_DIRECTORY "${work}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot take the members ${own} out of ${IMPORT_LIB}")
  endif()
  execute_process(COMMAND ${AR} qs "${OUT}" ${own} WORKING_DIRECTORY "${work}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot add the members ${own} to ${OUT}")
  endif()
  file(REMOVE_RECURSE "${work}")
endif()
