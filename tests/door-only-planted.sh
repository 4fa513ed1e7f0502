#!/usr/bin/env bash
# Shows that tests/door-only.sh catches what it is for: a tree with planted opens, removals and
# renames by a path of their own (the toolkit's, the system's, the standard library's, one in the
# engine's accessor) must fail, naming each; the same tree with only calls of the door must pass.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/frame" "$t/platform/db" "$t/platform/door" "$t/app/demo"
cat > "$t/frame/Clean.cpp" <<'CPP'
void f(const QString &path) { const int fd = door::openOrRaise(path, O_RDONLY); list.remove(path); removeFile(p); }
CPP
echo 'int g() { return ::open(path, O_RDONLY); }' > "$t/platform/door/Door.cpp"
bash "$here/door-only.sh" "$t" >/dev/null || { echo "FAIL: a clean tree was refused"; exit 1; }

echo 'void h(const QString &p) { QFile::remove(p); }' > "$t/frame/Planted.cpp"
echo 'int k(const char *p) { return ::open(p, O_RDWR); }' > "$t/platform/db/Connection.cpp"
echo 'void m() { std::filesystem::rename(a, b); }' > "$t/app/demo/Move.cpp"
echo 'int n(const char *p) { return openat(AT_FDCWD, p, O_RDONLY); }' > "$t/platform/Other.cpp"
if out=$(bash "$here/door-only.sh" "$t"); then
    echo "FAIL: planted opens by a path passed"; exit 1
fi
for f in frame/Planted.cpp platform/db/Connection.cpp app/demo/Move.cpp platform/Other.cpp; do
    grep -q "^$f:" <<<"$out" || { echo "FAIL: $f not named in: $out"; exit 1; }
done
echo "door-only-planted: every planted call named"
