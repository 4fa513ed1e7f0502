#!/usr/bin/env bash
# Checks that the product's code opens, makes, renames, links and removes files and folders only
# through the door (platform/door/) and the engine's own file layer, never by a path of its own:
# another user of the group may have swapped any name on that path for a link, a pipe or a folder.
# Reads the sources only. A place that still has to move onto the door is listed below with why;
# the list only shrinks.
# Usage: tests/door-only.sh [ROOT]   (ROOT: a checkout; default the one this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# The product's folders (the tests and the benchmarks make their own fixtures by path).
folders=(platform data grid input drawing pages frame app)

# The door, and the engine's file layer, which the door serves from below.
allowed_re='^platform/door/|^platform/db/FileLayer[^/]*\.cpp$'

# Places that still open by path, each with why it may for now.
still_to_move=(
    "platform/registry.cpp"        # the user's own settings file in the user's own configuration folder
    "platform/system.cpp"          # the user's own data folder of the toolkit
    "platform/printer.cpp"         # the toolkit's printer writes its PDF by the name it is given
    "drawing/Surface.cpp"          # the toolkit's printer writes its PDF by the name it is given
    "pages/common/PrintJob.cpp"    # the toolkit's printer writes its PDF into the door's scratch file by its name
    "grid/LoggerImport.cpp"        # a logger file the user chose to read, anywhere
)

# Calls that open, make, rename, link or remove by a path: the system's (by a name, or relative to
# the process's folder), the standard library's and the toolkit's. A call relative to a folder the
# door holds names no path.
sys_calls='open|fopen|creat|mkdir|rmdir|rename|link|symlink|unlink|remove|mkostemp|mkstemp|mkfifo|mknod|truncate'
calls="(^|[^.>:A-Za-z0-9_])(::)?($sys_calls)\\s*\\(|std::(remove|rename)\\s*\\(|\\b(openat|renameat2?|linkat|unlinkat|symlinkat|mkdirat|mknodat)\\s*\\(\\s*AT_FDCWD|\\bQFile::(remove|rename|copy|link)\\s*\\(|QDir\\(\\)\\.(mkpath|mkdir|rmdir|rename|remove)|\\.removeRecursively\\(|\\bQSaveFile\\b|setOutputFileName\\(|\\bQLockFile\\b|\\b(fs|filesystem)::(copy|copy_file|rename|remove|remove_all|create_directory|create_directories|create_symlink|create_hard_link)\\s*\\(|\\bQFile\\s+[a-z][A-Za-z0-9_]*\\s*\\("
# What looks like such a call but is none: the algorithm that removes from a list, a function of
# the program's own of the same name declared, the kernel's own lists read by their fixed names.
not_a_call='^\s*void\s+[a-z]+\s*\(\s*[a-zA-Z_0-9]+\s+[a-z]+\s*\)\s*$|std::remove\(\s*[a-zA-Z_]+\.begin|(^|[^:])\bremove\(\);|QFile [a-z]+\(QStringLiteral\("/proc/'

bad=0
checked=0
while IFS= read -r hit; do
    rel=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    code=${rest#*:}
    checked=$((checked + 1))
    [[ "$rel" =~ $allowed_re ]] && continue
    listed=0
    for f in "${still_to_move[@]}"; do [ "$rel" = "$f" ] && listed=1; done
    [ "$listed" = 1 ] && continue
    # comments and the texts of string literals (a message may well say "open (")
    stripped=$(sed -E 's#"([^"\\]|\\.)*"#""#g; s#//.*$##' <<<"$code")
    grep -qE "$calls" <<<"$stripped" || continue
    grep -qE "$not_a_call" <<<"$(sed -E 's#//.*$##' <<<"$code")" && continue
    echo "$rel:$line: by a path of its own, not through the door: $(sed -E 's/^[[:space:]]+//' <<<"$code")"
    bad=$((bad + 1))
done < <(cd "$root" && for f in "${folders[@]}"; do [ -d "$f" ] && printf '%s\0' "$f"; done |
         xargs -0 grep -rnHE --include='*.cpp' --include='*.h' "$calls" || true)

if [ "$bad" -gt 0 ]; then
    echo "door-only: $bad place(s) open, make, rename, link or remove a file by a path of their own"
    exit 1
fi
echo "door-only: $checked place(s) looked at, every one through the door"
