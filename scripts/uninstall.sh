#!/usr/bin/env bash
# Removes exactly the files scripts/install.sh listed in MANIFEST, then the game's own folder
# (PREFIX/lib/quorvel and its images) once empty; shared folders such as share/applications
# stay. Finally removes the manifest.
# Usage: scripts/uninstall.sh MANIFEST
set -euo pipefail
manifest=${1:?usage: scripts/uninstall.sh MANIFEST}
[ -f "$manifest" ] || { echo "uninstall: no $manifest: nothing was installed from this build" >&2; exit 1; }

while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "uninstall: removed $file"
  fi
done <"$manifest"
# The folder holding the game and its pictures is the game's alone.
sed -n 's#^\(.*/lib/quorvel\)/.*#\1#p' "$manifest" | sort -u | while IFS= read -r folder; do
  rmdir -- "$folder/images" "$folder" 2>/dev/null || true
done
rm -f -- "$manifest"
