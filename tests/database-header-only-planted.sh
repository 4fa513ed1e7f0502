#!/usr/bin/env bash
# Shows that tests/database-header-only.sh catches what it is for: a tree with a header field read by
# hand (by index, by offset, by the engine's mark) and a companion's suffix typed again must fail,
# naming each; the same tree reading through DatabaseHeader must pass.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/frame" "$t/platform/db" "$t/platform/dbfiles"
cat > "$t/frame/Clean.cpp" <<'CPP'
bool f(const QString &path) { return db::readDatabaseHeader(path).walMode(); }
const QString log = path + QLatin1String(db::kLogSuffix); // the "-wal" beside it
const int rgb[16][3] = {{0, 0, 0}};
QByteArray field(const QList<QByteArray> &fields) { return fields[19]; }
CPP
echo 'bool w(const QByteArray &b) { return b[18] == 2 || b[19] == 2; }' > "$t/platform/db/DatabaseHeader.h"
bash "$here/database-header-only.sh" "$t" >/dev/null || { echo "FAIL: a clean tree was refused"; exit 1; }

cat > "$t/frame/Planted.cpp" <<'CPP'
bool wal(const QByteArray &header) { return header[18] == 2; }
quint32 counter(const QByteArray &header) { const auto *p = reinterpret_cast<const uchar *>(header.constData()) + 24; return p[0]; }
CPP
echo 'bool isDb(const QByteArray &b) { return b.startsWith("SQLite format 3"); }' > "$t/platform/dbfiles/Mark.cpp"
echo 'const QString shm = path + QStringLiteral("-shm");' > "$t/platform/db/Names.cpp"
if out=$(bash "$here/database-header-only.sh" "$t"); then
    echo "FAIL: planted reads by hand passed"; exit 1
fi
for f in frame/Planted.cpp:1 frame/Planted.cpp:2 platform/dbfiles/Mark.cpp:1 platform/db/Names.cpp:1; do
    grep -q "^$f:" <<<"$out" || { echo "FAIL: $f not named in: $out"; exit 1; }
done
[ "$(grep -c ': a ' <<<"$out")" = 4 ] || { echo "FAIL: more than the four named in: $out"; exit 1; }
echo "database-header-only-planted: every planted read named"
