#!/bin/sh
# A private PostgreSQL for the benchmarks, with the server's default durability (fsync on) and room for a
# school's Lanterns: bench/pg-bench-server.sh start|stop|url
#   PORT (55440), DIR (/tmp/oa-pg-bench), MAX_CONNECTIONS (600), SHARED_BUFFERS (256MB) change the defaults.
# start prints the OA_TEST_PG_URL to export. Run as root (the server runs as postgres) or as the user who
# owns DIR.
set -eu
PORT=${PORT:-55440}
DIR=${DIR:-/tmp/oa-pg-bench}
MAX_CONNECTIONS=${MAX_CONNECTIONS:-600}
SHARED_BUFFERS=${SHARED_BUFFERS:-256MB}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "PostgreSQL is not installed" >&2; exit 1; }
if [ "$(id -u)" = 0 ]; then RUN="runuser -u postgres --"; else RUN=""; fi
URL="postgresql://zembra:50715071@127.0.0.1:$PORT/VEZevOZ"

case "${1:-}" in
start)
  if [ -f "$DIR/data/postmaster.pid" ]; then echo "already running in $DIR" >&2; echo "$URL"; exit 0; fi
  rm -rf "$DIR"; mkdir -p "$DIR"
  if [ -n "$RUN" ]; then chown postgres "$DIR"; fi
  $RUN "$bin/initdb" -D "$DIR/data" -U postgres -E UTF8 --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >/dev/null
  # fsync and synchronous_commit stay at their defaults: the figures are those of a school's server.
  $RUN "$bin/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w start -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 \
      -c max_connections=$MAX_CONNECTIONS -c shared_buffers=$SHARED_BUFFERS" >/dev/null
  # The school's login role is an ordinary one that owns its database, as a school's server should have it.
  $RUN "$bin/psql" -h "$DIR" -p "$PORT" -U postgres -q -v ON_ERROR_STOP=1 \
      -c "CREATE ROLE zembra LOGIN PASSWORD '50715071'" -c 'CREATE DATABASE "VEZevOZ" OWNER zembra'
  echo "$URL"
  ;;
stop)
  [ -f "$DIR/data/postmaster.pid" ] || exit 0
  $RUN "$bin/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null
  ;;
url)
  echo "$URL"
  ;;
*)
  echo "usage: $0 start|stop|url" >&2
  exit 2
  ;;
esac
