# brisvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [SERIAL] [ONE_PROCESS]
#                   [RESOURCE_LOCK ...] [PROPERTIES <name> <value> ...])
# One GoogleTest executable per area, run under Wine through the toolchain's emulator.
# Tests are discovered when CTest runs (Wine is only there at test time), and each runs
# in a process of its own.
# SERIAL: the executable's tests never run beside any other test (single-instance
# mutex, the overlay pipe, the Xvfb screen); ONE_PROCESS: the whole executable also runs
# as one more test, every test in one process, as a person runs it by hand (what one
# test leaves behind in the process must not break the next); RESOURCE_LOCK: named
# shared resources; PROPERTIES: further test properties of every test (ENVIRONMENT,
# FIXTURES_REQUIRED...).
# A test program fails when a thread of it still runs at its end (tests/support): what a
# fixture started once for all its tests it ends with AtEndOfTests.
function(brisvane_add_test name)
  cmake_parse_arguments(T "SERIAL;ONE_PROCESS" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main test_end
    no_thread_left_check)
  set(props TIMEOUT 240)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  list(APPEND props ${T_PROPERTIES})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>
    PROPERTIES ${props})
  if(T_ONE_PROCESS)
    add_test(NAME ${name}.EveryTestPassesInOneProcess COMMAND ${name}
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    set_tests_properties(${name}.EveryTestPassesInOneProcess PROPERTIES ${props})
  endif()
endfunction()

# brisvane_add_bench(<name> SOURCES ... [LIBS ...]): a benchmark program, labelled
# "bench" and left out of the default test run (scripts/bench.sh runs them).
function(brisvane_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS bench)
endfunction()
