#!/usr/bin/env bash
# Checks that the product reads a database file's header only through platform/db/DatabaseHeader.h
# (its fields: the engine's mark, the page size, the versions that keep WAL mode, the change counter,
# the page count) and names the files beside a database (-journal, -wal, -shm) only by its
# constants: a field read by hand, or a suffix typed again, is where two readers come to differ.
# Reads the sources only; no file is excepted.
# Usage: tests/database-header-only.sh [ROOT]   (ROOT: a checkout; default the one this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

folders=(platform data grid input drawing pages frame app)
allowed_re='^platform/db/DatabaseHeader\.(h|cpp)$'

# A companion's suffix as a text of its own, or at the end of one ("%s-shm"); the engine's mark; a
# byte of the header's fields by its index, or a field by its offset from the start of the bytes.
suffix='"[^"]*-(journal|wal|shm)"'
mark='SQLite format 3'
field='\[(16|17|18|19)\]|(header|bytes|first|page|copy|data\(\)|constData\(\)\)?)\s*\+\s*(16|24|28|40|92|96)\b'
# What looks like a field but is none: an array of that many declared, the fields of a process's
# stat line in /proc, the geometry a file system tells, a frame of the log (its header is its own).
not_a_field='\[1[6-9]\](\[[0-9]+\])*\s*=\s*\{|fields\[19\]|geometry\.bytes|page \+ 24\)'

bad=0
checked=0
while IFS= read -r -d '' rel; do
    rel=${rel#./}
    [[ "$rel" =~ $allowed_re ]] && continue
    checked=$((checked + 1))
    while IFS= read -r hit; do
        n=${hit%%:*}
        # Comments out; the texts stay for the suffix, which is one.
        code=$(sed -E 's#//.*$##' <<<"${hit#*:}")
        if grep -qE "$suffix" <<<"$code"; then
            echo "$rel:$n: a companion's suffix typed again, not kJournalSuffix, kLogSuffix, kSharedMemorySuffix: $(sed -E 's/^[[:space:]]+//' <<<"$code")"
            bad=$((bad + 1))
            continue
        fi
        plain=$(sed -E 's#"([^"\\]|\\.)*"#""#g' <<<"$code")
        if grep -qF "$mark" <<<"$code" || { grep -qE "$field" <<<"$plain" && ! grep -qE "$not_a_field" <<<"$plain"; }; then
            echo "$rel:$n: a header field read by hand, not through DatabaseHeader: $(sed -E 's/^[[:space:]]+//' <<<"$code")"
            bad=$((bad + 1))
        fi
    done < <(grep -nE "$suffix|$mark|$field" "$root/$rel" || true)
done < <(cd "$root" && for d in "${folders[@]}"; do
             [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \) -print0
         done)

if [ "$bad" -gt 0 ]; then
    echo "database-header-only: $bad place(s) read the header or name a companion by hand"
    exit 1
fi
echo "database-header-only: $checked file(s) looked at, each reads the header through DatabaseHeader"
