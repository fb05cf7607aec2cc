# A test that ends with the given code on its first run, after the given lines (none: no
# output at all), and passes on every run after it.
#   once.sh <mark file> <exit code> [lines...]
mark=$1 code=$2
shift 2
if [ -e "$mark" ]; then
  echo "passed on a later run"
  exit 0
fi
: >"$mark"
for line; do
  printf '%s\n' "$line" >&2
done
exit "$code"
