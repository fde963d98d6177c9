#!/usr/bin/env bash
# Installs the Debian package on a bare Debian 12 root as a player would, plays it and purges
# it. Run as root inside that root (scripts/clean-room.sh --package does), never on a machine
# of its own: it installs and removes packages. The checks, each reported on its own line:
#   1 apt-get installs the package with --no-install-recommends, and everything it brought
#     is the package's own dependency closure: purging the package with --autoremove would
#     take away exactly what came with it
#   2 quorvel, found on the PATH in /usr/bin, plays a timed demo under Xvfb to its summary
#   3 the installed desktop entry and AppStream metadata pass desktop-file-validate and
#     appstreamcli validate --no-net
#   4 purging leaves none of the package's files, and no folder of its own
# Usage: deb_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: deb_test.sh PACKAGE.deb}")
app_id=io.github.quorvel.Quorvel
scratch=$(mktemp -d)
xvfb_pid=""
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL - $*" >&2
  exit 1
}
passed() {
  local number=$1
  shift
  echo "ok $number - $*"
}
installed() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" {print $2}' | sort
}
export DEBIAN_FRONTEND=noninteractive

apt-get update -qq
installed >"$scratch/before"
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed >"$scratch/after"
comm -13 "$scratch/before" "$scratch/after" >"$scratch/brought"
grep -qx quorvel "$scratch/brought" || fail "apt-get did not install quorvel"
apt-get -s purge --autoremove quorvel | sed -nE 's/^Purg ([^ :]+).*/\1/p' |
  sort >"$scratch/removable"
diff -u "$scratch/brought" "$scratch/removable" >"$scratch/closure" ||
  fail "what the install brought (-) is not what purging would take away (+):" \
    "$(cat "$scratch/closure")"
others=$(($(wc -l <"$scratch/brought") - 1))
passed 1 "apt-get installed quorvel and $others packages of its closure:" \
  "$(dpkg-query -W -f='${Depends}' quorvel)"

apt-get install -y -qq --no-install-recommends xvfb desktop-file-utils appstream >/dev/null
[ "$(command -v quorvel)" = /usr/bin/quorvel ] || fail "quorvel on the PATH is '$(command -v quorvel)'"
printf 'size 640 480\nstart\nkey down 69\nframes 40\nkey up 69\nframes 20\n' >"$scratch/demo.txt"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
until grep -q . "$scratch/display"; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended before naming its display"
  sleep 0.1
done
summary=$(cd / && DISPLAY=":$(head -n 1 "$scratch/display")" SDL_VIDEODRIVER=x11 \
  quorvel --timedemo "$scratch/demo.txt") || fail "quorvel --timedemo failed: $summary"
[[ $summary == "timedemo $scratch/demo.txt: 60 passes in "* ]] ||
  fail "the timed demo's summary reads '$summary'"
passed 2 "/usr/bin/quorvel played the demo: $summary"

desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  fail "$(appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml")"
passed 3 "the installed desktop entry and AppStream metadata are valid"

dpkg-query -L quorvel >"$scratch/files"
apt-get purge -y -qq quorvel >/dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' quorvel 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after the purge quorvel is '$status'"
left=()
while IFS= read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A folder may stay only while something else lives in it.
    [ -z "$(ls -A "$path")" ] && left+=("$path (empty)")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$scratch/files"
for own in /usr/lib/quorvel /usr/share/doc/quorvel; do
  [ -e "$own" ] && left+=("$own")
done
[ ${#left[@]} -eq 0 ] || fail "purging left ${left[*]}"
passed 4 "purging removed all $(wc -l <"$scratch/files") paths the package had installed"
