# Sourced by .ci/run and tools/test.sh: a private PostgreSQL cluster for the database tests.
# Exports OA_TEST_PG_URL when the cluster is up.
PG_PORT=${PG_PORT:-55432}
PG_DIR=${PG_DIR:-/tmp/oa-pg-test}

start_test_cluster() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ]; then echo "PostgreSQL is not installed; database tests run on SQLite only"; return 0; fi
  if [ "$(id -u)" = 0 ]; then RUN="runuser -u postgres --"; else RUN=""; fi
  if [ -f "$PG_DIR/data/postmaster.pid" ]; then $RUN "$bin/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$PG_DIR"; mkdir -p "$PG_DIR"
  [ -n "$RUN" ] && chown postgres "$PG_DIR"
  $RUN "$bin/initdb" -D "$PG_DIR/data" -U postgres -E UTF8 --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >/dev/null
  $RUN "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" \
      -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" -w start >/dev/null
  $RUN "$bin/psql" -h "$PG_DIR" -p "$PG_PORT" -U postgres -q -v ON_ERROR_STOP=1 \
      -c "CREATE ROLE zembra LOGIN PASSWORD '50715071'" -c "CREATE DATABASE \"VEZevOZ\" OWNER zembra"
  export OA_TEST_PG_URL="postgresql://zembra:50715071@127.0.0.1:$PG_PORT/VEZevOZ"
  export PG_BIN="$bin"
  echo "PostgreSQL test cluster: $OA_TEST_PG_URL"
}

stop_test_cluster() {
  [ -n "${PG_BIN:-}" ] || return 0
  if [ "$(id -u)" = 0 ]; then RUN="runuser -u postgres --"; else RUN=""; fi
  $RUN "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
}
