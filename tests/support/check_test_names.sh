#!/usr/bin/env bash
# Checks that every CTest name is readable and stays the same from run to run, so that
# `ctest -N` and `ctest -R` can be trusted: a case of a table must carry a name of its own
# (a `name` member and the name generator test::CaseName(), support/case_name.h), never
# GoogleTest's bytes of the parameter, an address, or a bare number. Run as a CTest test
# (tests/CMakeLists.txt), so that it sees every test of the suite, newly added ones too.
#   check_test_names.sh CTEST BUILD_DIR TEST_BINARY
set -euo pipefail
ctest=$1 build=$2 binary=$3

fail=0
complain() {
  echo "$1" >&2
  fail=1
}

# 1. The names CTest lists: identifiers only (Prefix/Suite.Test/Case; a typed test may end in
#    its <type>), and no case known only by its number.
names=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || complain "ctest -N in $build lists no tests"
id='[A-Za-z0-9_]+'
while IFS= read -r name; do
  [ -n "$name" ] || continue
  if ! [[ "$name" =~ ^($id/)?$id\.$id(/$id)?(\<[A-Za-z0-9_:,\ \<\>\*\&]+\>)?$ ]]; then
    complain "not a readable test name: '$name'"
  elif [[ "$name" =~ 0x[0-9A-Fa-f]{4,} ]]; then
    complain "an address in a test name: '$name'"
  elif [[ "$name" =~ /[0-9]+$ ]]; then
    complain "a case known only by its number: '$name' (give the table a name member and test::CaseName())"
  fi
done <<<"$names"

# 2. What GoogleTest prints for a case that fails (the comment of --gtest_list_tests): the
#    case's own printing (a PrintTo), never the raw bytes of the parameter.
list1=$("$binary" --gtest_list_tests)
raw=$(grep -E '[0-9]+-byte object <' <<<"$list1" || true)
[ -z "$raw" ] || complain "cases printed as raw bytes (add a PrintTo that prints the case's name):
$raw"

# 3. The same names and printed cases in a second run: nothing depends on addresses.
list2=$("$binary" --gtest_list_tests)
if [ "$list1" != "$list2" ]; then
  complain "the test list changes from run to run:
$(diff <(echo "$list1") <(echo "$list2") || true)"
fi

[ "$fail" = 0 ] && echo "$(wc -l <<<"$names") test names, all readable and stable"
exit "$fail"
