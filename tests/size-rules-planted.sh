#!/usr/bin/env bash
# Shows that tests/size-rules.sh catches what it is for: a tree with a function of 101 lines and a
# file of 601 must fail, naming both; one of 100 and 600 must pass, however its braces hide in
# comments, texts, default arguments and initializer lists.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/frame" "$t/platform/db" "$t/tests"

# A function of exactly n lines, signature to closing brace, whose body holds braces the count
# must not take for the function's end.
function_of() {
    local name=$1 n=$2 i
    printf 'template <class T>\nint %s(const T &t, const QString &s = {},\n        int k = 0)\n{\n' "$name"
    printf '    const char *c = "}"; // }\n    /* } */ const char q = '"'"'}'"'"';\n'
    for ((i = 0; i < n - 8; i++)); do echo "    if (t) { ++k; }"; done
    printf '    return k;\n}\n'
}
padded_to() {   # pads file $1 with comment lines to $2 lines
    local n
    n=$(wc -l <"$1")
    while [ "$n" -lt "$2" ]; do echo "// filler" >>"$1"; n=$((n + 1)); done
}

{
    echo 'struct S { S(int a) : m_a{a}, m_b(a) { } int m_a; int m_b; };'
    function_of fits 100
    printf 'Thing::Thing(int a)\n    : m_x{a}\n{\n}\n'
} >"$t/frame/Fits.cpp"
padded_to "$t/frame/Fits.cpp" 600
# What a test holds is not the product's measure.
function_of longTest 300 >"$t/tests/test_long.cpp"
bash "$here/size-rules.sh" "$t" >/dev/null || { echo "FAIL: a tree within the rules was refused"; exit 1; }

echo '// one line too many' >>"$t/frame/Fits.cpp"
function_of tooLong 101 >"$t/platform/Long.cpp"
if out=$(bash "$here/size-rules.sh" "$t"); then
    echo "FAIL: a long file and a long function passed"; exit 1
fi
grep -q '^frame/Fits.cpp: 601 lines' <<<"$out" || { echo "FAIL: the long file not named in: $out"; exit 1; }
grep -q '^platform/Long.cpp:1: tooLong has 101 lines' <<<"$out" || { echo "FAIL: the long function not named in: $out"; exit 1; }
[ "$(grep -c 'more than' <<<"$out")" = 2 ] || { echo "FAIL: more than the two named in: $out"; exit 1; }
echo "size-rules-planted: the long file and the long function named, nothing else"
