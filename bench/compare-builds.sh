#!/usr/bin/env bash
# Compares two builds of the program, the version before (OLD) and the next (NEW), on the daily
# steps whose time a version must keep: the start-up of a large project (the main window's whole
# load, and its part in the project database), Save (rollback and WAL mode) and the multiple
# evaluation. Both builds are made alike (`cmake -S . -B build` in a worktree of each commit) and
# work on one set of installations, laid out once; each step runs in a process of its own, the
# builds in turn (A B, then B A in the next round), so that a slow spell of a shared machine falls
# on both. Prints each step's median for either build and the median of the rounds' ratios
# NEW/OLD, marked where it is above 1.05; and the start-up against `cp` + fdatasync of the same
# project (aim 1.5).
#
#   bench/compare-builds.sh OLD_BUILD NEW_BUILD [ROUNDS]      (ROUNDS default 10)
#
# VANTREL_SCALE_SIZES (default 140000 records, a project of about 300 MB) and VANTREL_BENCH_MB (Save's
# project, default 300) set the sizes; VANTREL_COMPARE_ROOT names a folder that keeps the
# installations for the next call (else a temporary one, removed at the end).
set -euo pipefail

old=${1:?the build folder of the version before}
new=${2:?the build folder of the next version}
rounds=${3:-10}
for b in "$old" "$new"; do
    for p in bench_scale bench_savewal; do
        [[ -x "$b/bin/$p" ]] || { echo "$b/bin/$p is missing: build the benchmarks there first" >&2; exit 2; }
    done
done

root=${VANTREL_COMPARE_ROOT:-}
if [[ -z "$root" ]]; then
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
fi
n=${VANTREL_SCALE_SIZES:-140000}
export VANTREL_SCALE_SIZES=$n VANTREL_BENCH_MB=${VANTREL_BENCH_MB:-300} QT_QPA_PLATFORM=offscreen
export VANTREL_SCALE_ROOT=$root/scale VANTREL_SAVE_ROOT=$root/save
mkdir -p "$VANTREL_SCALE_ROOT" "$VANTREL_SAVE_ROOT"

# The installations, laid out by the version before where they are not there yet.
"$old/bin/bench_scale" --benchmark_list_tests >/dev/null
"$old/bin/bench_savewal" --benchmark_list_tests >/dev/null

steps=("bench_scale ^BM_Startup/$n/" "bench_scale ^BM_StartupCopy/$n/" "bench_scale ^BM_CpFdatasync/$n/"
       "bench_scale ^BM_MBerechnen/$n/" "bench_savewal ^BM_SaveRollback/" "bench_savewal ^BM_SaveWal/")
times=$root/times
: >"$times"
keep=$root/keep
for ((r = 1; r <= rounds; r++)); do
    order=(old new)
    ((r % 2 == 0)) && order=(new old)
    for step in "${steps[@]}"; do
        read -r program filter <<<"$step"
        for side in "${order[@]}"; do
            build=$old
            [[ $side == new ]] && build=$new
            rm -f "$keep"
            VANTREL_BENCH_KEEP=$keep "$build/bin/$program" --benchmark_filter="$filter" >/dev/null 2>&1 || true
            [[ -s "$keep" ]] || { echo "round $r: $program $filter did not run in $side" >&2; continue; }
            awk -v r="$r" -v s="$side" '{ split($1, name, "/"); print r, s, name[1], $2 }' "$keep" >>"$times"
        done
    done
    echo "round $r of $rounds done" >&2
done

# Medians per step and build, the median of the rounds' ratios NEW/OLD, and the start-up's ratio
# to the plain copy of the same round.
awk -v rounds="$rounds" '
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n == 0 ? 0 : (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
}
{ t[$1, $2, $3] = $4; names[$3] = 1 }
END {
    printf "%-18s %10s %10s %8s\n", "step", "old ms", "new ms", "new/old"
    for (name in names) {
        o = ""; w = ""; q = ""
        for (r = 1; r <= rounds; r++) {
            if ((r, "old", name) in t) o = o " " t[r, "old", name]
            if ((r, "new", name) in t) w = w " " t[r, "new", name]
            if ((r, "old", name) in t && (r, "new", name) in t) q = q " " t[r, "new", name] / t[r, "old", name]
        }
        ratio = median(q)
        printf "%-18s %10.0f %10.0f %8.3f%s\n", name, median(o), median(w), ratio, (ratio > 1.05 ? "  above 1.05" : "")
    }
    for (side = 0; side < 2; side++) {
        s = side ? "new" : "old"; q = ""
        for (r = 1; r <= rounds; r++)
            if ((r, s, "BM_Startup") in t && (r, s, "BM_CpFdatasync") in t)
                q = q " " t[r, s, "BM_Startup"] / t[r, s, "BM_CpFdatasync"]
        printf "start-up vs cp + fdatasync (%s): ratio %.2f (aim 1.5)\n", s, median(q)
    }
}' "$times"
