# Read by CTest before any test of the build (the top folder's TEST_INCLUDE_FILES, see
# cmake/BrisvaneTesting.cmake): with BRISVANE_TEST_TIMEOUT_SCALE=<n> in the environment,
# every test's own time-out (its TIMEOUT property) is n times as long. scripts/soak.sh
# sets it for its loaded runs; a test's time-out only ends a hang, so a machine made slow
# on purpose gets more of it.
# Every TIMEOUT of a call is scaled (a test may carry two, its area's default and then its
# own: CTest takes the last). The arguments are read one by one (ARGV<n>), as ${ARGN}
# would split a list value ("a;b" of LABELS) into two arguments, and each property is set
# on each test with its value whole.
if(DEFINED ENV{BRISVANE_TEST_TIMEOUT_SCALE} AND "$ENV{BRISVANE_TEST_TIMEOUT_SCALE}" MATCHES "^[1-9][0-9]*$"
   AND NOT "$ENV{BRISVANE_TEST_TIMEOUT_SCALE}" STREQUAL "1")
  get_property(scaled GLOBAL PROPERTY BRISVANE_TEST_TIMEOUT_SCALED)
  if(NOT scaled)  # defined once: a second definition would call itself
    set_property(GLOBAL PROPERTY BRISVANE_TEST_TIMEOUT_SCALED TRUE)
    function(set_tests_properties)
      set(tests)
      set(i 0)
      while(i LESS ARGC AND NOT "${ARGV${i}}" STREQUAL "PROPERTIES")
        list(APPEND tests "${ARGV${i}}")
        math(EXPR i "${i} + 1")
      endwhile()
      math(EXPR pairs "(${ARGC} - ${i} - 1) % 2")
      if(i EQUAL ARGC OR NOT pairs EQUAL 0)
        _set_tests_properties(${ARGN})  # malformed: CTest says why
        return()
      endif()
      math(EXPR i "${i} + 1")
      while(i LESS ARGC)
        math(EXPR at "${i} + 1")
        set(name "${ARGV${i}}")
        set(value "${ARGV${at}}")
        if(name STREQUAL "TIMEOUT" AND value MATCHES "^[0-9]+$")
          math(EXPR value "${value} * $ENV{BRISVANE_TEST_TIMEOUT_SCALE}")
        endif()
        foreach(test IN LISTS tests)
          _set_tests_properties("${test}" PROPERTIES "${name}" "${value}")
        endforeach()
        math(EXPR i "${i} + 2")
      endwhile()
    endfunction()
  endif()
endif()
