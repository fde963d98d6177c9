#!/usr/bin/env bash
# Builds the Windows installer from a Windows build with wixl, from packaging/quorvel.wxs: the
# stripped game, its pictures, the README and the licence in Program Files\Quorvel, a
# Start-menu shortcut, and the entry in the installed programs with the game's icon.
# Usage: scripts/make-msi.sh WINDOWS_BUILD [OUTPUT [VERSION]]
#   OUTPUT   default dist/quorvel-VERSION-windows-x86_64.msi
#   VERSION  default the project's; the tests give another to make an older installer
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/make-msi.sh WINDOWS_BUILD [OUTPUT [VERSION]]"
build=${1:?$usage}
version=${3:-$(awk '/^project/ {print $3}' CMakeLists.txt)}
output=${2:-dist/quorvel-$version-windows-x86_64.msi}
[ -f "$build/quorvel.exe" ] || { echo "make-msi: $build/quorvel.exe is missing: build it with make windows" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
x86_64-w64-mingw32-strip -o "$scratch/quorvel.exe" "$build/quorvel.exe"
mkdir -p "$(dirname "$output")"
# wixl takes the files' paths relative to the folder it runs in.
wixl --arch x64 --define Version="$version" \
  --define Game="$(realpath --relative-to=. "$scratch/quorvel.exe")" --define Source=. \
  --define Icon=src/backends/win32/quorvel.ico --output "$output" packaging/quorvel.wxs
echo "make-msi: $output"
