# Runs a test program whose folder lacks the DLL it imports on the first run, and holds a
# copy of it from the second run on.
#   dll_on_second_run.sh <dll> <the program's folder> <command...>
dll=$1 folder=$2
shift 2
if [ -e "$folder/.ran" ]; then
  cp "$dll" "$folder/"
fi
: >"$folder/.ran"
exec "$@"
