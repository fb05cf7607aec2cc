# Runs a test program whose folder lacks the DLL it imports until a start has ended as one
# without it does (code 53), and holds a copy of it from then on: a start that Wine refused
# (code 1 before anything of the program ran) leaves the next one without it too.
#   dll_on_second_run.sh <dll> <the program's folder> <command...>
dll=$1 folder=$2
shift 2
if [ -e "$folder/.ran" ]; then
  cp "$dll" "$folder/"
fi
"$@"
rc=$?
[ "$rc" != 53 ] || : >"$folder/.ran"
exit "$rc"
