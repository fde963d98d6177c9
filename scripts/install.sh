#!/usr/bin/env bash
# Installs a built game under PREFIX (below DESTDIR, when set, as packagers expect) and keeps
# the list of every file it wrote in MANIFEST, for scripts/uninstall.sh:
#   PREFIX/lib/quorvel/quorvel and its images/, PREFIX/bin/quorvel (a link to it),
#   PREFIX/share/applications/io.github.quorvel.Quorvel.desktop, its AppStream metadata in
#   PREFIX/share/metainfo, the icons in
#   PREFIX/share/icons/hicolor/*/apps/quorvel.png and the manual page PREFIX/share/man/man6.
# Usage: [DESTDIR=STAGE] scripts/install.sh BUILD_DIR PREFIX MANIFEST
set -euo pipefail
build=${1:?usage: scripts/install.sh BUILD_DIR PREFIX MANIFEST}
prefix=${2:?usage: scripts/install.sh BUILD_DIR PREFIX MANIFEST}
manifest=${3:?usage: scripts/install.sh BUILD_DIR PREFIX MANIFEST}

[ -f "$build/cmake_install.cmake" ] || { echo "install: $build is not a configured build folder" >&2; exit 1; }
cmake --install "$build" --component system --prefix "$prefix" --strip
# CMake keeps its list beside the build, under one name for every install from that build,
# and without DESTDIR; the manifest names the files where they are.
listed="$build/install_manifest_system.txt"
while IFS= read -r file || [ -n "$file" ]; do
  printf '%s%s\n' "${DESTDIR:-}" "$file"
done <"$listed" >"$manifest"
rm -f -- "$listed"
echo "install: the list of installed files is in $manifest"
