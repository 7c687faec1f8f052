#!/bin/sh
# The 8,000 x 10 score sheet saved by `registrar --import A --save` as a whole process, timed by farm-bench next
# to the floor: the same 80,000 rows inserted by bare_insert.py (SQLite, executemany in one transaction) and by
# `psql \copy` (PostgreSQL). Both sides start from the same database each run (a copied SQLite file; on
# PostgreSQL the exam's rows deleted first), so the reset is in both figures alike.
#
#     bench/save_vs_bare.sh BUILD_DIR [POSTGRESQL_URL]
#
# The PostgreSQL should run with fsync on (its default), as a school's server does: see bench/README.md.
set -eu
build=$(cd "${1:-build}" && pwd)
pg=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=${OA_SAVE_BENCH_DIR:-/tmp/oa-save-bench}
rm -rf "$work"; mkdir -p "$work"
runs=${RUNS:-5}

echo "== SQLite"
"$build/migrator/migrator" --database "sqlite:$work/template.db" --create >/dev/null
"$build/bench/save_fixture" --database "sqlite:$work/template.db" --dir "$work"
cat > "$work/registrar.sh" <<EOS
cp $work/template.db $work/a.db && rm -f $work/a.db-wal $work/a.db-shm
exec $build/registrar/registrar --database sqlite:$work/a.db --import A --year 2026-2027 --exam 期末考试 --save $work/scores8000.xlsx >/dev/null
EOS
cat > "$work/bare.sh" <<EOS
cp $work/template.db $work/b.db && rm -f $work/b.db-wal $work/b.db-shm
exec /usr/bin/python3 $here/bare_insert.py $work/b.db $work/scores80000.csv
EOS
farm-bench -n "$runs" --timeout 900 --vs "sh $work/bare.sh" -- sh "$work/registrar.sh"

[ -n "$pg" ] || exit 0
echo "== PostgreSQL $pg"
fsync=$(psql -Atq "$pg" -c "select current_setting('fsync')")
[ "$fsync" = on ] || echo "WARNING: this PostgreSQL runs with fsync=$fsync: its write figures flatter (bench/pg-bench-server.sh starts one with fsync on)"
psql -q "$pg" -c "set client_min_messages=warning" -c "drop schema if exists public cascade" -c "create schema public" >/dev/null
"$build/migrator/migrator" --database "$pg" --create >/dev/null
"$build/bench/save_fixture" --database "$pg" --dir "$work"
psql -q "$pg" -c "vacuum analyze stuscore" -c "vacuum analyze students" >/dev/null
cols="tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score,iorder,upname,upIp"
cat > "$work/registrar-pg.sh" <<EOS
psql -q "$pg" -c "delete from stuscore where TestName='期末考试'" >/dev/null
exec $build/registrar/registrar --database "$pg" --import A --year 2026-2027 --exam 期末考试 --save $work/scores8000.xlsx >/dev/null
EOS
cat > "$work/copy-pg.sh" <<EOS
psql -q "$pg" -c "delete from stuscore where TestName='期末考试'" >/dev/null
exec psql -q "$pg" -c "\\\\copy stuscore($cols) from '$work/scores80000.csv' with (format csv)"
EOS
farm-bench -n "$runs" --timeout 900 --vs "sh $work/copy-pg.sh" -- sh "$work/registrar-pg.sh"
