#!/usr/bin/env bash
# Installs the Debian packages of the named lists that are missing:
#   scripts/install-deps.sh build        what building and running the viewer needs
#   scripts/install-deps.sh build test   and what the tests need too
# (the lists are scripts/debian-packages-LIST.txt; no argument means both).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(build test)
wanted=()
for list in "${lists[@]}"; do
  file="$here/debian-packages-$list.txt"
  [ -f "$file" ] || { echo "install-deps: no package list $file" >&2; exit 1; }
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^\s*#' "$file" | grep -v '^\s*$')
done
# A package counts as present when it is installed or an installed package
# provides it (NodeSource's nodejs provides npm, for one).
provided=$(dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | grep '^install ok installed|' | cut -d'|' -f2 |
  tr ',' '\n' | sed 's/(.*)//; s/ //g; s/:.*//')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' &&
     ! grep -qxF "$p" <<<"$provided"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
