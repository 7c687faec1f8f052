#!/bin/sh
# Saves timed as whole processes next to the floor: the same rows inserted by bare_insert.py (SQLite,
# executemany in one transaction) and by `psql \copy` (PostgreSQL), in the same run.
#
#   - the 8,000 x 10 score sheet, `registrar --import A --save`: 80,000 stuscore rows;
#   - the roster of 5,000 new students, `registrar --import roster --save`: 5,000 students rows.
#
# Each side starts from the same database each run (a copied SQLite file; on PostgreSQL the rows of the run
# before deleted first), so the reset is in both figures alike. A and B run in turn, RUNS pairs (default 5);
# the medians are printed, and the ratio is the median of the pairs' ratios. After the runs both sides' rows are
# compared: the registrar must store exactly what the bare insert stores.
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
registrar=$build/registrar/registrar
score_cols="tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score,iorder,upname,upIp"
roster_cols="Years,grade,class,tongyibianhao,Number,Uname,jifen,sex,jiazhangxingming,jiatingdizhi,birthday,minzu,phoneNo,身份证号码,xsquxiang,upName,专业代码,专业名称"

# pair LABEL A B: RUNS runs of each script in turn (after one of each not counted), medians and A/B.
pair() {
    label=$1 a=$2 b=$3
    sh "$a" >/dev/null 2>&1; sh "$b" >/dev/null 2>&1
    : > "$work/times"
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f "A %e %U %S %M" -a -o "$work/times" sh "$a" >/dev/null 2>>"$work/errors" || echo "A failed, see $work/errors"
        /usr/bin/time -f "B %e %U %S %M" -a -o "$work/times" sh "$b" >/dev/null 2>>"$work/errors" || echo "B failed, see $work/errors"
        i=$((i + 1))
    done
    awk -v label="$label" '
        function median(v, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        $1 == "A" { na++; aw[na] = $2; ac[na] = $3 + $4; am[na] = $5 / 1024 }
        $1 == "B" { nb++; bw[nb] = $2; bc[nb] = $3 + $4; bm[nb] = $5 / 1024; r[nb] = aw[nb] / $2 }
        END {
            printf "%s, %d runs each, medians:\n", label, nb
            printf "  registrar  wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", median(aw, na), median(ac, na), median(am, na)
            printf "  bare       wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", median(bw, nb), median(bc, nb), median(bm, nb)
            printf "  registrar / bare (wall, pair by pair): %.2f\n", median(r, nb)
        }' "$work/times"
}

# same LABEL FILE_A FILE_B: the rows each side stored, in one order, must be equal.
same() {
    if cmp -s "$2" "$3"; then echo "  rows: the same ($(wc -l < "$2") rows)"
    else echo "  ROWS DIFFER: $1 ($2, $3)"; diff "$2" "$3" | head -5; fi
}

echo "== SQLite"
"$build/migrator/migrator" --database "sqlite:$work/template.db" --create >/dev/null
"$build/bench/save_fixture" --database "sqlite:$work/template.db" --dir "$work"
cat > "$work/registrar.sh" <<EOS
cp $work/template.db $work/a.db && rm -f $work/a.db-wal $work/a.db-shm
exec $registrar --database sqlite:$work/a.db --import A --year 2026-2027 --exam 期末考试 --save $work/scores8000.xlsx
EOS
cat > "$work/bare.sh" <<EOS
cp $work/template.db $work/b.db && rm -f $work/b.db-wal $work/b.db-shm
exec /usr/bin/python3 $here/bare_insert.py $work/b.db $work/scores80000.csv
EOS
cat > "$work/roster.sh" <<EOS
cp $work/template.db $work/a.db && rm -f $work/a.db-wal $work/a.db-shm
exec $registrar --database sqlite:$work/a.db --import roster --year 2027-2028 --save $work/roster5000.xlsx
EOS
cat > "$work/roster-bare.sh" <<EOS
cp $work/template.db $work/b.db && rm -f $work/b.db-wal $work/b.db-shm
exec /usr/bin/python3 $here/bare_insert.py $work/b.db $work/roster5000.csv students "$roster_cols"
EOS
dump_sqlite() {  # FILE SQL OUT
    /usr/bin/python3 -c 'import sqlite3, sys
for r in sqlite3.connect(sys.argv[1]).execute(sys.argv[2]): print("|".join("\\N" if v is None else str(v) for v in r))' "$1" "$2" > "$3"
}
scores_sql="select ${score_cols%,upname,upIp},upIp from stuscore where TestName='期末考试' order by iorder, Uname"
roster_sql="select ${roster_cols%,upName,*},专业代码,专业名称 from students where Years='2027-2028' order by tongyibianhao"
pair "score sheet 8,000 x 10" "$work/registrar.sh" "$work/bare.sh"
dump_sqlite "$work/a.db" "$scores_sql" "$work/a.rows"; dump_sqlite "$work/b.db" "$scores_sql" "$work/b.rows"
same scores "$work/a.rows" "$work/b.rows"
pair "roster of 5,000" "$work/roster.sh" "$work/roster-bare.sh"
dump_sqlite "$work/a.db" "$roster_sql" "$work/a.rows"; dump_sqlite "$work/b.db" "$roster_sql" "$work/b.rows"
same roster "$work/a.rows" "$work/b.rows"

[ -n "$pg" ] || exit 0
echo "== PostgreSQL $pg"
fsync=$(psql -Atq "$pg" -c "select current_setting('fsync')")
[ "$fsync" = on ] || echo "WARNING: this PostgreSQL runs with fsync=$fsync: its write figures flatter (bench/pg-bench-server.sh starts one with fsync on)"
psql -q "$pg" -c "set client_min_messages=warning" -c "drop schema if exists public cascade" -c "create schema public" >/dev/null
"$build/migrator/migrator" --database "$pg" --create >/dev/null
"$build/bench/save_fixture" --database "$pg" --dir "$work"
psql -q "$pg" -c "vacuum analyze stuscore" -c "vacuum analyze students" >/dev/null
reset_scores="delete from stuscore where TestName='期末考试'"
reset_roster="delete from students where Years='2027-2028'"
cat > "$work/registrar-pg.sh" <<EOS
psql -q "$pg" -c "$reset_scores" >/dev/null
exec $registrar --database "$pg" --import A --year 2026-2027 --exam 期末考试 --save $work/scores8000.xlsx
EOS
cat > "$work/copy-pg.sh" <<EOS
psql -q "$pg" -c "$reset_scores" >/dev/null
exec psql -q "$pg" -c "\\\\copy stuscore($score_cols) from '$work/scores80000.csv' with (format csv, null '\\\\N')"
EOS
cat > "$work/roster-pg.sh" <<EOS
psql -q "$pg" -c "$reset_roster" >/dev/null
exec $registrar --database "$pg" --import roster --year 2027-2028 --save $work/roster5000.xlsx
EOS
cat > "$work/roster-copy-pg.sh" <<EOS
psql -q "$pg" -c "$reset_roster" >/dev/null
exec psql -q "$pg" -c "\\\\copy students($roster_cols) from '$work/roster5000.csv' with (format csv, null '\\\\N')"
EOS
dump_pg() {  # SQL OUT
    psql -qAt -F '|' -P null='\N' "$pg" -c "$1" > "$2"
}
pair "score sheet 8,000 x 10" "$work/registrar-pg.sh" "$work/copy-pg.sh"
sh "$work/registrar-pg.sh" >/dev/null 2>&1; dump_pg "$scores_sql" "$work/a.rows"
sh "$work/copy-pg.sh" >/dev/null 2>&1; dump_pg "$scores_sql" "$work/b.rows"
same scores "$work/a.rows" "$work/b.rows"
pair "roster of 5,000" "$work/roster-pg.sh" "$work/roster-copy-pg.sh"
sh "$work/roster-pg.sh" >/dev/null 2>&1; dump_pg "$roster_sql" "$work/a.rows"
sh "$work/roster-copy-pg.sh" >/dev/null 2>&1; dump_pg "$roster_sql" "$work/b.rows"
same roster "$work/a.rows" "$work/b.rows"
