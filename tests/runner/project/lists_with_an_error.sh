# A GoogleTest program whose listing ends with an error it printed, its line ended with CR LF
# as a Windows program's console output is (runner_tests.sh report and starts). Every run
# counts in lists_with_an_error.count in the current folder.
echo run >>lists_with_an_error.count
printf 'lists_with_an_error: cannot read the test data\r\n' >&2
exit 1
