#!/usr/bin/env bash
# Builds the three programs, the sample-sheet tool and the screenshot tool (not the tests or benchmarks:
# tools/test.sh builds those) and creates the demo school in an embedded SQLite file. With a display the
# programs open on the demo school; without one the main windows are photographed under Xvfb (oa-screenshots,
# which stays in the build tree) and the PNG paths printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD:-build}
# A compiler cache, where there is one, makes a second run after a change quick.
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target registrar lantern migrator oa-samples oa-screenshots

DEMO_DIR="$PWD/$BUILD/demo"
mkdir -p "$DEMO_DIR"
DB="$DEMO_DIR/school.db"
rm -f "$DB" "$DB-wal" "$DB-shm"
"$BUILD/migrator/migrator" --database "sqlite:$DB" --create --demo | tail -n 3
URL="sqlite:$DB"
# The programs read their server from a settings file; the demo keeps its own beside the database.
export OA_SETTINGS="$DEMO_DIR/zembraWebOA.ini"
export OA_DESKTOP_SETTINGS="$DEMO_DIR/desktop.ini"
printf '[Server]\nOADataServer=%s\npassword=5C02D7E41F9A60B3\n' "$URL" > "$OA_SETTINGS"
echo "Demo school: $URL  (logins: admin/admin, 1001/1001 … see README)"

if [ -n "${DISPLAY:-}" ] && [ -z "${OA_SCREENSHOTS:-}" ]; then
  "$BUILD/lantern/lantern" --database "$URL" &
  exec "$BUILD/registrar/registrar" --database "$URL"
fi

SHOTS="$PWD/screenshots"
mkdir -p "$SHOTS"
xvfb-run -a -s "-screen 0 1280x800x24" tools/screenshot-tour.sh "$BUILD" "$URL" "$SHOTS"
