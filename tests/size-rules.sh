#!/usr/bin/env bash
# Checks the size rules of docs/DEVELOPING.md on the product's sources: no function over 100 lines,
# no file over 600 lines. A function counts from the first line of its signature (its template line
# too) to its closing brace, blank and comment lines included; a file counts all its lines.
# Reads the sources only (tests/size-rules.awk finds the functions); no file is excepted.
# Usage: tests/size-rules.sh [ROOT]   (ROOT: a checkout; default the one this script is in)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$(cd "$here/.." && pwd)}"
max_function=100
max_file=600

# The product's folders (the tests and the benchmarks are not held to it).
folders=(platform data grid input drawing pages frame app schema)

files=()
while IFS= read -r -d '' f; do files+=("${f#./}"); done < <(
    cd "$root" && for d in "${folders[@]}"; do
        [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \) -print0
    done | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "size-rules: no product source under $root" >&2; exit 2; }

bad=0
for rel in "${files[@]}"; do
    lines=$(wc -l <"$root/$rel")
    if [ "$lines" -gt "$max_file" ]; then
        echo "$rel: $lines lines, more than $max_file: cut it along what it does (Class_Part.cpp)"
        bad=$((bad + 1))
    fi
done
while IFS= read -r hit; do
    rel=${hit%%:*}
    rest=${hit#*: }
    name=${rest% *}
    lines=${rest##* }
    [ "$lines" -gt "$max_function" ] || continue
    echo "${hit%%: *}: $name has $lines lines, more than $max_function: cut it along what it does"
    bad=$((bad + 1))
done < <(cd "$root" && awk -f "$here/size-rules.awk" "${files[@]}")

if [ "$bad" -gt 0 ]; then
    echo "size-rules: $bad place(s) over the size rules"
    exit 1
fi
echo "size-rules: ${#files[@]} file(s) looked at, every one and every function within the rules"
