# cmake/wine-exec.sh for the runner's own GoogleTest programs (fake_gtest.sh): the same
# verdict (cmake/gtest-verdict.sh), with the program run natively.
#   native-exec.sh <program> [args...]
launch() { sh "$@"; }
report_file() { printf '%s' "$1"; }
report_dir=${TMPDIR:-/tmp}
. "$(dirname "$0")/../../../cmake/gtest-verdict.sh"
case " $* " in
  *" --gtest_list_tests "*) brisvane_gtest_list "$@"; exit ;;
esac
if [ -n "${BRISVANE_GTEST:-}" ]; then
  brisvane_gtest_run "$@"
  exit
fi
exec sh "$@"
