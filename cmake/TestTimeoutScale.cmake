# Read by CTest before any test of the build (the top folder's TEST_INCLUDE_FILES, see
# cmake/BrisvaneTesting.cmake): with BRISVANE_TEST_TIMEOUT_SCALE=<n> in the environment,
# every test's own time-out (its TIMEOUT property) is n times as long. scripts/soak.sh
# sets it for its loaded runs; a test's time-out only ends a hang, so a machine made slow
# on purpose gets more of it.
if(DEFINED ENV{BRISVANE_TEST_TIMEOUT_SCALE} AND "$ENV{BRISVANE_TEST_TIMEOUT_SCALE}" MATCHES "^[1-9][0-9]*$"
   AND NOT "$ENV{BRISVANE_TEST_TIMEOUT_SCALE}" STREQUAL "1")
  function(set_tests_properties)
    set(args ${ARGN})
    list(FIND args TIMEOUT at)
    if(at GREATER -1)
      math(EXPR value_at "${at} + 1")
      list(GET args ${value_at} seconds)
      if(seconds MATCHES "^[0-9]+$")
        math(EXPR seconds "${seconds} * $ENV{BRISVANE_TEST_TIMEOUT_SCALE}")
        list(REMOVE_AT args ${value_at})
        list(INSERT args ${value_at} ${seconds})
      endif()
    endif()
    _set_tests_properties(${args})
  endfunction()
endif()
