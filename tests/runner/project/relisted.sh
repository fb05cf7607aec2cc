# fake_gtest.sh, whose first listing of its tests ends as a start that Wine refused: code 1,
# nothing printed and no start mark (runner_tests.sh starts). The mark of that first listing
# is listing.once in the current folder (the build folder, where tests are discovered).
for arg; do
  if [ "$arg" = --gtest_list_tests ] && [ ! -e listing.once ]; then
    : >listing.once
    exit 1
  fi
done
exec sh "$(dirname "$0")/fake_gtest.sh" "$@"
