# A GoogleTest program whose listing ends with an error it printed (runner_tests.sh starts).
# Every run counts in lists_with_an_error.count in the current folder.
echo run >>lists_with_an_error.count
echo "lists_with_an_error: cannot read the test data" >&2
exit 1
