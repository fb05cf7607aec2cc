# A GoogleTest program whose listing names no test (runner_tests.sh): gtest_main's first
# line, and nothing discovered from it.
echo "Running main() from gtest_main.cc"
