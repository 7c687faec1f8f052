#!/usr/bin/env bash
# Installs the built programs into a scratch prefix, as `cmake --install` does for a school's IT person, and
# works from there: the desktop entries, icons, Lantern's autostart entry and Qt's Chinese catalogues are where a
# Linux desktop looks, `migrator --create --demo` makes a school and `registrar --import` saves a roster into it.
# With cpack and dpkg-deb present it also builds the .deb and checks what it declares and holds.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
PREFIX="$SCRATCH/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >"$SCRATCH/install.log" || { cat "$SCRATCH/install.log"; fail "cmake --install"; }

for f in bin/registrar bin/lantern bin/migrator bin/oa-samples; do
  [ -x "$PREFIX/$f" ] || fail "$f is not installed"
done
# The screenshot tours log in unattended with an account from the command line: they stay in the build tree.
[ ! -e "$PREFIX/bin/oa-screenshots" ] || fail "the screenshot tool is installed"
for f in share/applications/school-oa-registrar.desktop share/applications/school-oa-migrator.desktop \
         share/applications/school-oa-lantern.desktop \
         share/icons/hicolor/scalable/apps/school-oa-registrar.svg share/icons/hicolor/scalable/apps/school-oa-migrator.svg \
         share/icons/hicolor/scalable/apps/school-oa-lantern.svg \
         etc/xdg/autostart/lantern.desktop share/school-oa/translations/qtbase_zh_CN.qm; do
  [ -s "$PREFIX/$f" ] || fail "$f is not installed"
done
# Each entry starts a program that was installed and shows an icon that was installed.
for entry in "$PREFIX"/share/applications/school-oa-*.desktop "$PREFIX/etc/xdg/autostart/lantern.desktop"; do
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$PREFIX/bin/${exec_line%% *}" ] || fail "$entry starts '$exec_line', which is not installed"
  [ -s "$PREFIX/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry shows icon '$icon', which is not installed"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"; fi
done

# Working from the installed copy only: nothing of the build folder on the way.
export QT_QPA_PLATFORM=offscreen HOME="$SCRATCH/home"
export OA_SETTINGS="$SCRATCH/zembraWebOA.ini" OA_DESKTOP_SETTINGS="$SCRATCH/desktop.ini"
mkdir -p "$HOME"
cd "$SCRATCH"
DB="$SCRATCH/school.db"
# The demo school brings the year, grade and class lists the sample roster needs.
"$PREFIX/bin/migrator" --database "sqlite:$DB" --create --demo >"$SCRATCH/create.log" 2>&1 || { cat "$SCRATCH/create.log"; fail "migrator --create"; }
before=$(sqlite3 "$DB" "select count(*) from students where Years='2026-2027'")
"$PREFIX/bin/oa-samples" "$SCRATCH/samples" >/dev/null || fail "oa-samples"
"$PREFIX/bin/registrar" --database "sqlite:$DB" --import roster --year 2026-2027 --save "$SCRATCH/samples/roster.xlsx" \
  >"$SCRATCH/import.log" 2>&1 || { cat "$SCRATCH/import.log"; fail "registrar --import roster --save"; }
rows=$(( $(sqlite3 "$DB" "select count(*) from students where Years='2026-2027'") - before ))
[ "$rows" -gt 0 ] || fail "the import saved no students"
[ "$(sqlite3 "$DB" "select count(*) from logindata")" -gt 0 ] || fail "the import left no login record"
# No program a school installs offers a screenshot tour.
for program in registrar lantern migrator; do
  "$PREFIX/bin/$program" --help >"$SCRATCH/help.log" 2>&1 || true
  ! grep -q -- '--screenshots' "$SCRATCH/help.log" || fail "$program --help offers --screenshots"
done
echo "installed into $PREFIX: migrator --create and registrar --import saved $rows students"

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$SCRATCH" && cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$SCRATCH/deb" >"$SCRATCH/cpack.log" 2>&1) \
    || { cat "$SCRATCH/cpack.log"; fail "cpack -G DEB"; }
  deb=$(ls "$SCRATCH"/deb/school-oa_*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  for need in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libqt6multimedia6 libxlsxwriter; do
    case "$depends" in *"$need"*) ;; *) fail ".deb does not depend on $need: $depends" ;; esac
  done
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/registrar ./usr/bin/lantern ./usr/bin/migrator ./usr/share/applications/school-oa-registrar.desktop \
           ./etc/xdg/autostart/lantern.desktop ./usr/share/icons/hicolor/scalable/apps/school-oa-lantern.svg; do
    grep -q " $f\$" <<<"$contents" || fail ".deb lacks $f"
  done
  ! grep -q "oa-screenshots" <<<"$contents" || fail ".deb holds the screenshot tool"
  echo "built $(basename "$deb"): Depends: $depends"
fi
