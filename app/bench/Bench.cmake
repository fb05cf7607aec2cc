# Benchmarks of the program (label "bench"; scripts/bench.sh runs them, the test run
# does not): start-up to the first paint of the login window beside a minimal Win32
# program, and the kernel's hand-off between a worker and the UI thread.
add_executable(bench_minimal_window WIN32 ${CMAKE_CURRENT_LIST_DIR}/MinimalWindow.cpp)
target_link_libraries(bench_minimal_window PRIVATE user32 gdi32)

brisvane_add_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
add_dependencies(startup_bench Brisvane bench_minimal_window)
target_link_options(startup_bench PRIVATE -municode)  # wmain: an older build's path may hold any character
target_compile_definitions(startup_bench PRIVATE
  BRISVANE_EXE="$<TARGET_FILE:Brisvane>"
  MINIMAL_WINDOW_EXE="$<TARGET_FILE:bench_minimal_window>")

# The same alternation between copies of the program with and without its crash dump
# writer: what the writer costs the first paint.
add_test(NAME startup_bench_writer COMMAND startup_bench --writer)
set_tests_properties(startup_bench_writer PROPERTIES LABELS bench)

brisvane_add_bench(kernel_handoff_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KernelHandoffBench.cpp
  LIBS kernel)

# Timing and the single-instance mutex: never beside another test or benchmark.
set_tests_properties(startup_bench startup_bench_writer kernel_handoff_bench PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)

if(NOT TARGET bench)
  add_custom_target(bench)
endif()
add_dependencies(bench startup_bench kernel_handoff_bench)
