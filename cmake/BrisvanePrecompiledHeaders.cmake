# brisvane_precompile_headers(): precompiled headers for the C++ targets of the build, one
# per kind of target, compiled once in one target of the kind and reused by the others
# (target_precompile_headers REUSE_FROM). Called once every folder has made its targets.
#
# Kinds:
#   TESTS    the test programs: executables that link GoogleTest
#   BENCH    the benchmarks (brisvane_add_bench) and the copies of the test code they link,
#            built as shipped (brisvane_add_shipped_copy)
#   HARNESS  the other libraries and programs of the tests' folder: the harnesses, the
#            fixtures shared by several test programs, the small programs the tests start
#   PROGRAM  every other library and program: the shipped ones, the stand-ins, the fakes
# The tests' folder compiles with other optimization flags than the rest and than its
# benchmarks (tests/CMakeLists.txt), and a header precompiled under one level is not to be
# read under another (GCC accepts it, and may then crash), hence HARNESS and BENCH apart.
# Left without one: the portable libraries whose sources do not read <windows.h>
# (object_storage, ui_values), where it would bring the Windows macros into code written
# without them, and targets without C++ sources.
#
# A kind's headers are the ones nearly every source reads and that cost the most to read
# again for each: <windows.h>, the standard library and, for the test programs, GoogleTest.
# Only system and third-party headers, guarded, configured by the definitions every source
# has from the top folder (WIN32_LEAN_AND_MEAN, NOMINMAX, UNICODE, _WIN32_WINNT...) and by
# none that a source or a target sets: read first, before anything a source says, they
# declare what the source would have declared, and nothing of the project's own (whose free
# functions, in the harness, would meet a source's own helpers of the same name). <string>
# comes before <cstdio>, as in most sources: MinGW-w64's <wchar.h> makes the inline printf
# functions of a <stdio.h> read after it local to the object (in the few sources that read
# <stdio.h> first they are now local too; the same C runtime functions are called).
# GoogleTest only for the test programs: it brings <iostream>'s static object into every
# source that reads it, and the harnesses' sources (the start mark's above all) are not to
# have it. Left out on purpose:
# cpp-httplib (it defines functions and a static object that starts Winsock in every source
# that reads it, and the fake object store sets its buffer size before including it),
# stb_image (one source makes its implementation), and nlohmann/json and GoogleTest Mock: a
# source that reads them instantiates their templates again, precompiled or not, and most
# sources do not read them.
#
# The targets of a kind share the header where their flags agree: they compile with the
# same options, and the definitions some of them add (CURL_STATICLIB,
# LOG4CPLUS_FSTREAM_ACCEPTS_WCHAR_T, the paths of the programs a test starts) are read by none
# of the kind's headers. The compiler checks this for every source: it refuses a header
# compiled with a definition the source lacks, or without one the source has that its
# headers read; -Werror=invalid-pch makes a refusal stop the build instead of reading the
# headers again unnoticed.
#
# Otherwise the objects define and call the same functions; the compiler lays them out in
# another order and inlines a little differently, and GCC 12's -Warray-bounds then also
# speaks of std::wstring's copy inlined from <wchar.h> in some sources (a false alarm in the
# library's code, as its three about NtCurrentTeb in the harness).

set(BRISVANE_PCH_PROGRAM
  <windows.h>
  <string> <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <thread> <utility>
  <vector>
  <cstdint> <cwchar> <cstdio> <cstdlib> <cstring>)
set(BRISVANE_PCH_HARNESS ${BRISVANE_PCH_PROGRAM})
set(BRISVANE_PCH_BENCH ${BRISVANE_PCH_PROGRAM})
set(BRISVANE_PCH_TESTS ${BRISVANE_PCH_PROGRAM} <gtest/gtest.h>)
# The target that compiles each kind's header when it is part of the build (else the kind's
# first target without definitions of its own does): one with the top folder's definitions
# alone, as the compiler refuses a header compiled with a definition that the source using
# it lacks.
set(BRISVANE_PCH_DONOR_PROGRAM kernel)
set(BRISVANE_PCH_DONOR_HARNESS freed_memory_check)
set(BRISVANE_PCH_DONOR_TESTS kernel_tests)
set(BRISVANE_PCH_NONE object_storage ui_values)

function(_brisvane_pch_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _brisvane_pch_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _brisvane_pch_kind(<target> <out>): PROGRAM, HARNESS, BENCH, TESTS, or "" for none.
function(_brisvane_pch_kind target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
     OR target IN_LIST BRISVANE_PCH_NONE)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(bench ${target} BRISVANE_BENCH)
  if(bench)
    set(${out} BENCH PARENT_SCOPE)
  elseif(type STREQUAL "EXECUTABLE" AND links MATCHES "(^|;)GTest::")
    set(${out} TESTS PARENT_SCOPE)
  elseif(folder MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    set(${out} HARNESS PARENT_SCOPE)
  else()
    set(${out} PROGRAM PARENT_SCOPE)
  endif()
endfunction()

function(brisvane_precompile_headers)
  _brisvane_pch_targets(${PROJECT_SOURCE_DIR} targets)
  set(members_PROGRAM "")
  set(members_TESTS "")
  set(members_HARNESS "")
  set(members_BENCH "")
  foreach(target IN LISTS targets)
    _brisvane_pch_kind(${target} kind)
    if(kind)
      list(APPEND members_${kind} ${target})
    endif()
  endforeach()
  foreach(kind PROGRAM HARNESS BENCH TESTS)
    if(NOT members_${kind})
      continue()
    endif()
    set(donor ${BRISVANE_PCH_DONOR_${kind}})
    if(NOT donor IN_LIST members_${kind})
      # Else the first without definitions of its own, else the first.
      list(GET members_${kind} 0 donor)
      foreach(target IN LISTS members_${kind})
        get_target_property(definitions ${target} COMPILE_DEFINITIONS)
        if(NOT definitions)
          set(donor ${target})
          break()
        endif()
      endforeach()
    endif()
    # For C++ sources only (a ">" inside a generator expression is written $<ANGLE-R>).
    string(REPLACE ">" "$<ANGLE-R>" headers "${BRISVANE_PCH_${kind}}")
    target_precompile_headers(${donor} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${headers}>")
    foreach(target IN LISTS members_${kind})
      if(NOT target STREQUAL donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
      endif()
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror=invalid-pch>)
    endforeach()
  endforeach()
endfunction()
