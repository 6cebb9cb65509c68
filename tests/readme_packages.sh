#!/usr/bin/env bash
# The README's list of Debian packages (between <!-- packages --> and
# <!-- /packages -->) against run's PACKAGES, in the same order: a player who
# installs by hand from the README gets what ./run installs.
#   readme_packages.sh [ROOT]
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
expected=$(bash "$ROOT/run" packages)
listed=$(sed -n '/^<!-- packages -->$/,/^<!-- \/packages -->$/p' "$ROOT/README.md" |
  grep -v -e '^<!--' -e '^```' | tr -s ' \t' '\n' | sed '/^$/d')
if [[ -z "$listed" ]]; then
  echo "README.md has no <!-- packages --> list" >&2
  exit 1
fi
if [[ "$listed" != "$expected" ]]; then
  echo "README.md's package list differs from run's PACKAGES (< README, > run):" >&2
  diff <(echo "$listed") <(echo "$expected") >&2 || true
  exit 1
fi
echo "README.md lists run's $(wc -l <<<"$expected") packages"
