#!/usr/bin/env bash
# Photographs the main windows of the three programs on a database and prints the PNG paths, with the
# oa-screenshots tool of the build tree (the installed programs carry no tour).
# Usage: tools/screenshot-tour.sh BUILD_DIR DATABASE_URL OUT_DIR   (run under a display or xvfb-run)
set -uo pipefail
BUILD=$1; URL=$2; OUT=$3
SHOT="$BUILD/tools/screenshots/oa-screenshots"
mkdir -p "$OUT/registrar" "$OUT/lantern" "$OUT/migrator"
"$SHOT" registrar --database "$URL" --login admin --password admin "$OUT/registrar" \
  || echo "registrar screenshots failed" >&2
# Two colleagues take turns so the chat window shows a real exchange: 1001 comes online, 1002 writes to
# him, and 1001's run (the one kept: the head teacher has counters, a reminder and lessons) shows it.
"$SHOT" lantern --database "$URL" --login 1001 --password 1001 "$OUT/lantern/1001-first" >/dev/null \
  && "$SHOT" lantern --database "$URL" --login 1002 --password 1002 "$OUT/lantern/1002" >/dev/null \
  && "$SHOT" lantern --database "$URL" --login 1001 --password 1001 "$OUT/lantern" \
  || echo "lantern screenshots failed" >&2
rm -rf "$OUT/lantern/1001-first" "$OUT/lantern/1002"
# The wizard is photographed on a throw-away database of an older release, so every page has work to show.
"$SHOT" migrator "$OUT/migrator" || echo "migrator screenshots failed" >&2
