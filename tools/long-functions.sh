#!/usr/bin/env bash
# Lists functions longer than N lines (default 80) in the programs' own code, longest first.
# Usage: tools/long-functions.sh [N] [folders...]   (needs Universal Ctags)
set -euo pipefail
limit=${1:-80}; shift || true
dirs=("$@"); [ ${#dirs[@]} -eq 0 ] && dirs=(common registrar lantern migrator)
cd "$(dirname "$0")/.."
ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat='%{end} %{line} %F %N' "${dirs[@]}" 2>/dev/null |
  awk -v lim="$limit" '$1 ~ /^[0-9]+$/ { n = $1 - $2 + 1; if (n > lim) printf "%5d %s:%s %s\n", n, $3, $2, $4 }' |
  sort -rn
