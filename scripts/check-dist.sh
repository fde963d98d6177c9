#!/usr/bin/env bash
# Checks the archives in dist/: each unpacks into a fresh folder (its name with a space and
# letters outside ASCII) with the game, its four pictures, the README and the licence (the
# Linux one with the desktop entry and its icon too), and the game there answers --version
# with the version in the archive's name as its last word. The Windows game runs under Wine,
# in a private prefix. The packages are unpacked likewise and their games answer the same:
# the .deb's by dpkg-deb (with the desktop entry, the metadata, the icons, the manual page
# and the copyright file), the .msi's by msiextract.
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
  case "$archive" in
    *.deb) dpkg-deb -x "$archive" "$folder" && echo "$folder" ;;
    *.msi) msiextract -C "$folder" "$archive" >/dev/null && echo "$folder/Quorvel" ;;
    *)
      cmake -E chdir "$folder" cmake -E tar xf "$(realpath "$archive")"
      echo "$folder/$(basename "$archive" | sed -E 's/\.(zip|tar\.gz)$//')"
      ;;
  esac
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
  version=$(echo "$name" | sed -E 's/^quorvel[-_]([^-_]+)[-_].*/\1/')
  [ "${answer##* }" = "$version" ] ||
    fail "$name: --version answered '$answer', not version $version"
}

shopt -s nullglob
archives=(dist/quorvel-*-linux-x86_64.tar.gz dist/quorvel-*-windows-x86_64.zip
  dist/quorvel_*_amd64.deb dist/quorvel-*-windows-x86_64.msi)
[ ${#archives[@]} -eq 4 ] ||
  fail "expected one Linux and one Windows archive, one .deb and one .msi in dist/, found: ${archives[*]}"

# The Windows game answers --version under Wine, in the private prefix.
windows_version() {
  (cd / && WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$1" --version)
}

for archive in "${archives[@]}"; do
  name=$(basename "$archive" | sed -E 's/\.(zip|tar\.gz|deb|msi)$//')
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
      check_version "$name" "$(windows_version "$folder/quorvel.exe")"
      ;;
    *.deb)
      for file in usr/lib/quorvel/quorvel usr/share/applications/io.github.quorvel.Quorvel.desktop \
        usr/share/metainfo/io.github.quorvel.Quorvel.metainfo.xml usr/share/man/man6/quorvel.6.gz \
        usr/share/icons/hicolor/128x128/apps/quorvel.png usr/share/doc/quorvel/copyright; do
        [ -f "$folder/$file" ] || fail "$name lacks /$file"
      done
      check_version "$name" "$(cd / && "$folder/usr/bin/quorvel" --version)"
      ;;
    *.msi)
      check_files "$folder" quorvel.exe
      check_version "$name" "$(windows_version "$folder/quorvel.exe")"
      ;;
  esac
  echo "check-dist: $archive unpacks and runs"
done
WINEPREFIX="$scratch/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit $((failures > 0))
