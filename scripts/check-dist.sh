#!/usr/bin/env bash
# Checks the archives in dist/: each unpacks into a fresh folder (its name with a space and
# letters outside ASCII) with the game, its four pictures, the README and the licence (the
# Linux one with the desktop entry and its icon too), and the game there answers --version
# with the version in the archive's name as its last word. The Windows game runs under Wine,
# in a private prefix.
# Usage: scripts/check-dist.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "check-dist: $1" >&2
  failures=$((failures + 1))
}

# Unpacks an archive into a fresh folder and prints the folder the archive holds.
unpack() {
  local archive=$1 folder
  folder="$scratch/Ünpacked $(basename "$archive")"
  mkdir -p "$folder"
  cmake -E chdir "$folder" cmake -E tar xf "$(realpath "$archive")"
  echo "$folder/$(basename "$archive" | sed -E 's/\.(zip|tar\.gz)$//')"
}

# check_files FOLDER FILE...: the files given and those every archive carries.
check_files() {
  local folder=$1 file
  shift
  for file in "$@" README.md LICENSE images/Player_Mask.bmp images/Player.bmp images/BallMap.bmp \
    images/TestTile.bmp; do
    [ -f "$folder/$file" ] || fail "$(basename "$folder") lacks $file"
  done
}

check_version() {
  local name=$1 answer=$2 version
  version=$(echo "$name" | sed -E 's/^quorvel-([^-]+)-.*/\1/')
  [ "${answer##* }" = "$version" ] ||
    fail "$name: --version answered '$answer', not version $version"
}

shopt -s nullglob
archives=(dist/quorvel-*-linux-x86_64.tar.gz dist/quorvel-*-windows-x86_64.zip)
[ ${#archives[@]} -eq 2 ] || fail "expected one Linux and one Windows archive in dist/, found: ${archives[*]}"

for archive in "${archives[@]}"; do
  name=$(basename "$archive" | sed -E 's/\.(zip|tar\.gz)$//')
  folder=$(unpack "$archive")
  case "$archive" in
    *.tar.gz)
      check_files "$folder" quorvel io.github.quorvel.Quorvel.desktop quorvel.png
      check_version "$name" "$(cd / && "$folder/quorvel" --version)"
      ;;
    *.zip)
      check_files "$folder" quorvel.exe
      imports=$(x86_64-w64-mingw32-objdump -p "$folder/quorvel.exe" | sed -n 's/^\s*DLL Name: //p')
      for dll in $imports; do
        case "${dll,,}" in
          kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | shell32.dll | winmm.dll) ;;
          *) fail "$name: quorvel.exe needs $dll, which Windows does not ship" ;;
        esac
      done
      answer=$(cd / && WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        /usr/lib/wine/wine64 "$folder/quorvel.exe" --version)
      check_version "$name" "$answer"
      WINEPREFIX="$scratch/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
      ;;
  esac
  echo "check-dist: $archive unpacks and runs"
done
exit $((failures > 0))
