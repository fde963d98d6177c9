#!/usr/bin/env bash
# Packages a built game as dist/quorvel_VERSION_ARCH.deb: the layout of
# `make install PREFIX=/usr`, plus what Debian asks of every package (the copyright file with
# the licence, the changelog, compressed manual pages, md5sums, the lintian overrides with
# their reasons). The dependencies are those dpkg-shlibdeps computes from the libraries the
# game links; the maintainer and the version are the newest entry of packaging/changelog,
# which must name the project's version, as the AppStream metadata's newest release must.
# Then lintian checks the package and fails it on any error or warning.
# Usage: scripts/make-deb.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/make-deb.sh BUILD_DIR}
[ -f "$build/cmake_install.cmake" ] || { echo "make-deb: $build is not a configured build folder" >&2; exit 1; }

version=$(awk '/^project/ {print $3}' CMakeLists.txt)
# expect_version FILE WHAT FOUND: FILE's WHAT must be the project's version.
expect_version() {
  [ "$3" = "$version" ] ||
    { echo "make-deb: $1's $2 is '$3', not the project's version $version" >&2; exit 1; }
}
expect_version packaging/changelog "newest entry" \
  "$(sed -nE '1s/^quorvel \(([^)]*)\).*/\1/p' packaging/changelog)"
metainfo=packaging/io.github.quorvel.Quorvel.metainfo.xml
expect_version "$metainfo" "newest release" \
  "$(sed -nE '0,/<release /s/.*<release version="([^"]*)".*/\1/p' "$metainfo")"
maintainer=$(sed -nE '0,/^ -- /s/^ -- (.*>)  .*/\1/p' packaging/changelog)
architecture=$(dpkg --print-architecture)
deb="dist/quorvel_${version}_${architecture}.deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# dpkg-shlibdeps expects the package's files in debian/PACKAGE, beside its DEBIAN folder and
# below a source package's control file; a minimal one stands in for it.
stage="$scratch/debian/quorvel"
umask 022
mkdir -p "$stage/DEBIAN"
printf 'Source: quorvel\n\nPackage: quorvel\nArchitecture: any\n' >"$scratch/debian/control"
DESTDIR="$stage" cmake --install "$build" --component system --prefix /usr --strip >/dev/null
# What strip leaves of the compiler's notes is of no use to a player.
strip --remove-section=.comment --remove-section=.note "$stage/usr/lib/quorvel/quorvel"

docs="$stage/usr/share/doc/quorvel"
mkdir -p "$docs"
{
  cat packaging/debian-copyright
  # The licence's text, from its permission paragraph on, as the copyright format's body.
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$docs/copyright"
gzip -9n <packaging/changelog >"$docs/changelog.gz"
gzip -9n "$stage/usr/share/man/man6/quorvel.6"
mkdir -p "$stage/usr/share/lintian/overrides"
cp packaging/lintian-overrides "$stage/usr/share/lintian/overrides/quorvel"

depends=$(cd "$scratch" && dpkg-shlibdeps -O -edebian/quorvel/usr/lib/quorvel/quorvel |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCHITECTURE@|$architecture|" \
  -e "s|@MAINTAINER@|$maintainer|" -e "s|@INSTALLED_SIZE@|$installed_size|" \
  -e "s|@DEPENDS@|$depends|" packaging/debian-control >"$stage/DEBIAN/control"

# Every file carries the time of the newest changelog entry, so that the same sources give
# the same package.
SOURCE_DATE_EPOCH=$(date -d "$(sed -nE '0,/^ -- /s/^ -- .*>  (.*)/\1/p' packaging/changelog)" +%s)
export SOURCE_DATE_EPOCH
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p dist
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "make-deb: $deb, depending on $depends"
lintian --fail-on error,warning --display-info "$deb"
echo "make-deb: lintian found no error and no warning"
