# A GoogleTest program (run through native-exec.sh) that ends with the given code and prints
# nothing: after making the start mark (cmake/gtest-verdict.sh) when "marked", as a program
# whose own code ran and then ended (ExitProcess(1), abort()...), or without it, as a start
# that never reached the program's code (Wine's refusal, a missing DLL...). With a mark file
# it ends so on its first run only, and is fake_gtest.sh from then on.
#   silent_end.sh <mark file>|always <exit code> marked|unmarked [fake_gtest.sh args...]
once=$1 code=$2 marked=$3
shift 3
if [ "$once" != always ]; then
  if [ -e "$once" ]; then
    exec sh "$(dirname "$0")/fake_gtest.sh" "$@"
  fi
  : >"$once"
fi
if [ "$marked" = marked ] && [ -n "${BRISVANE_START_MARK:-}" ]; then
  : >"$BRISVANE_START_MARK"
fi
exit "$code"
