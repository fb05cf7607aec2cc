# A GoogleTest program whose listing ends with abort()'s code 3, silently, after its own code
# started (the start mark) (runner_tests.sh starts). Every run counts in
# lists_then_aborts.count in the current folder.
echo run >>lists_then_aborts.count
if [ -n "${BRISVANE_START_MARK:-}" ]; then : >"$BRISVANE_START_MARK"; fi
exit 3
