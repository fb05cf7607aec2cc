# brisvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [SERIAL] [ONE_PROCESS]
#                   [RESOURCE_LOCK ...] [PROPERTIES <name> <value> ...])
# One GoogleTest executable per area, run under Wine through the toolchain's emulator.
# Tests are discovered when CTest runs (Wine is only there at test time), and each runs
# in a process of its own.
# SERIAL, RESOURCE_LOCK screen: each test holds a screen while it runs (a slot of the
# CTest resource "screen": an Xvfb display and a Wine prefix of its own, see
# brisvane_start_screens in scripts/wine-env.sh), so nothing else runs on its display or
# in its wineserver: its windows, pointer, foreground and focus, and the names private to
# one prefix (the single-instance mutex, the overlay's pipe, a window found by title), are
# its own. Tests on other screens run beside it. The runner puts the pointer at a place of
# its own before each such test. Other RESOURCE_LOCK names stay CTest resource locks, for
# what crosses prefixes (files, raw ICMP); ONE_PROCESS: the whole executable also runs
# as one more test, every test in one process, as a person runs it by hand (what one
# test leaves behind in the process must not break the next); PROPERTIES: further test
# properties of every test (ENVIRONMENT, FIXTURES_REQUIRED...).
# Every test carries the environment entry BRISVANE_GTEST (1, or "screen" for a test that
# holds a screen): the runner then judges it by its program's own GoogleTest report and exit
# code (cmake/gtest-verdict.sh), never by lines of its output, where the children a test
# starts write theirs. A test skipped itself only when its program ended with code 0 and
# its report says so; the runner then tells CTest by the exit code 77 (SKIP_RETURN_CODE). A
# program that lists no test stops the run with its name when CTest reads the tests (its
# discovery fails).
# A test program fails when a thread of it still runs at its end (tests/support): what a
# fixture started once for all its tests it ends with AtEndOfTests. It marks its start
# (tests/support/StartMark.cpp), by which the runner tells a start that Wine refused, the only
# one it runs again, from a program that ran and ended silently.
#
# BRISVANE_GTEST_PROPERTIES, BRISVANE_SCREEN_PROPERTIES: the properties above, for a
# gtest_discover_tests() call of its own (a program discovered twice, under two locales).
# (77: BRISVANE_GTEST_SKIP_CODE of cmake/gtest-verdict.sh.)
# A soak run may scale every test's time-out (cmake/TestTimeoutScale.cmake): CTest reads
# that file before the tests of the top folder and of every folder below it.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/TestTimeoutScale.cmake)
set(BRISVANE_GTEST_PROPERTIES ENVIRONMENT_MODIFICATION "BRISVANE_GTEST=set:1" SKIP_RETURN_CODE 77)
set(BRISVANE_SCREEN_PROPERTIES RESOURCE_GROUPS "screen:1" ENVIRONMENT_MODIFICATION "BRISVANE_GTEST=set:screen"
  SKIP_RETURN_CODE 77)
function(brisvane_add_test name)
  cmake_parse_arguments(T "SERIAL;ONE_PROCESS" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main test_end
    no_thread_left_check)
  set(props TIMEOUT 240)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  set(locks ${T_RESOURCE_LOCK})
  list(REMOVE_ITEM locks screen)
  if(T_SERIAL OR "screen" IN_LIST T_RESOURCE_LOCK)
    list(APPEND props ${BRISVANE_SCREEN_PROPERTIES})
  else()
    list(APPEND props ${BRISVANE_GTEST_PROPERTIES})
  endif()
  if(locks)
    list(APPEND props RESOURCE_LOCK "${locks}")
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

# brisvane_test_timeout(<test> <seconds>): the time limit of one test of a program this
# folder discovers, in place of the default of brisvane_add_test, for a test whose length is
# its point (a thousand windows opened and closed, the whole road): set from its measured
# time, at least 4 times its time on a quiet machine. A discovered test exists only once
# CTest has listed its program's tests, so the limit is set by a file that CTest reads after
# that listing (the folder's include files are read in the order they were added); a soak's
# scale lengthens it as it does every other (cmake/TestTimeoutScale.cmake).
function(brisvane_test_timeout test seconds)
  string(MAKE_C_IDENTIFIER "${test}" file)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/brisvane_timeout_${file}.cmake)
  file(WRITE ${file} "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${seconds})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# brisvane_discover_in_languages(<target> [properties...]): the tests of one program
# registered twice, as "Chinese.<test>" under LC_ALL=zh_CN.UTF-8 and "English.<test>"
# under LC_ALL=en_US.UTF-8 (Wine takes the locale from the Unix LC_ALL of the process,
# and a program that the test starts inherits it), each with the given properties.
function(brisvane_discover_in_languages name)
  foreach(language Chinese English)
    if(language STREQUAL "Chinese")
      set(locale zh_CN.UTF-8)
    else()
      set(locale en_US.UTF-8)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_PREFIX "${language}."
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>
      PROPERTIES TIMEOUT 240 ${ARGN} ENVIRONMENT LC_ALL=${locale})
  endforeach()
endfunction()

# brisvane_add_test_objects(<name> SOURCES ... [LIBS ...] [DEFINITIONS ...]): sources that
# several test programs link (a fixture, a harness), compiled once; a program takes their
# objects by naming <name> among its LIBS (directly: objects do not pass through a library).
# A benchmark that names <name> links its copy built as shipped (brisvane_add_shipped_copy).
function(brisvane_add_test_objects name)
  cmake_parse_arguments(O "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_library(${name} OBJECT ${O_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${O_LIBS} GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE ${O_DEFINITIONS})
  brisvane_add_shipped_copy(${name} OBJECT SOURCES ${O_SOURCES} LIBS ${O_LIBS} GTest::gmock GTest::gtest
    DEFINITIONS ${O_DEFINITIONS})
endfunction()

# What a benchmark times is built as shipped, and that includes the test code it runs inside
# its timed parts: a harness's pumping and capture, a fixture's windows and fake services, the
# harness's replacement of operator new and delete. The tests compile that code with -Og
# (tests/CMakeLists.txt); the benchmarks link copies of it of their own:
# brisvane_add_shipped_copy(<name> STATIC|OBJECT SOURCES ... [LIBS ...] [DEFINITIONS ...])
# makes <name>_shipped from the sources of the test library <name>, compiled as shipped with
# the benchmarks' precompiled header, linking the shipped copy of each of LIBS that has one.
# It is built only for a benchmark that links it: brisvane_add_bench takes the copy in place
# of each library of its LIBS that has one (wherever in the tests' folder that is defined).
function(brisvane_add_shipped_copy name type)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  _brisvane_shipped_libs(libs ${S_LIBS})
  add_library(${name}_shipped ${type} EXCLUDE_FROM_ALL ${S_SOURCES})
  target_include_directories(${name}_shipped PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_shipped PUBLIC ${libs})
  target_compile_definitions(${name}_shipped PRIVATE ${S_DEFINITIONS})
  _brisvane_as_shipped(${name}_shipped)
endfunction()

# The link items <libs...> with <lib>_shipped in place of each <lib> that has such a copy,
# decided when the build is generated: a copy may be defined in a folder read later.
function(_brisvane_shipped_libs out)
  set(libs "")
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^[A-Za-z0-9_]+$")
      list(APPEND libs "$<IF:$<TARGET_EXISTS:${lib}_shipped>,${lib}_shipped,${lib}>")
    else()
      list(APPEND libs "${lib}")
    endif()
  endforeach()
  set(${out} "${libs}" PARENT_SCOPE)
endfunction()

# The release flags of the folders above (the tests' folder lowers them), and the
# precompiled header of the benchmarks' kind (cmake/BrisvanePrecompiledHeaders.cmake).
function(_brisvane_as_shipped target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O3>)
  set_target_properties(${target} PROPERTIES BRISVANE_BENCH ON)
endfunction()

# brisvane_add_bench(<name> SOURCES ... [LIBS ...]): a benchmark program, labelled
# "bench" and left out of the default test run (scripts/bench.sh runs them).
function(brisvane_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  # A benchmark's own code (its measured loops, its references) is built as shipped, unlike
  # the tests around it (tests/CMakeLists.txt), and so is the test code it links: the
  # shipped copy of each library of LIBS that has one (brisvane_add_shipped_copy).
  _brisvane_shipped_libs(libs ${B_LIBS})
  target_link_libraries(${name} PRIVATE ${libs})
  _brisvane_as_shipped(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS bench)
endfunction()
