# A GoogleTest program whose listing names no test (runner_tests.sh): gtest_main's first
# line, and nothing discovered from it.
if [ -n "${BRISVANE_START_MARK:-}" ]; then : >"$BRISVANE_START_MARK"; fi
echo "Running main() from gtest_main.cc"
