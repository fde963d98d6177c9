#!/usr/bin/env bash
# Runs `make test` in a fresh, minimal Debian 12 root, to prove that the install steps bring a
# bare machine to a passing test suite. The root is made with debootstrap (minbase, cached as
# a tarball), gets a clone of this repository's committed HEAD in a private folder (mode 0700,
# as a checkout under a home folder is, so a test that runs a program as another user must
# not start it from the checkout) with nothing beside it, and is given only make, git and
# ca-certificates before `make test` installs the rest.
# Then `make deb` packages the game there (lintian checks it), and a second fresh root from
# the same cache, given nothing, installs the package with apt as a player would, plays it and
# purges it (tests/package/deb_test.sh).
# Everything runs in a private mount and PID namespace, so no mount or process outlives it.
#
# Usage: scripts/clean-room.sh             both phases: make test and make deb, then the package
#        scripts/clean-room.sh --package   make deb alone in the first root, then the package
#        scripts/clean-room.sh --check     say whether a clean room can run here, and why not
# Exits with the status of the first failing phase. Must run as root.
set -euo pipefail

suite=bookworm
variant=minbase
cache_dir=${QUORVEL_CLEAN_ROOM_CACHE:-/var/cache/quorvel-clean-room}
work_dir=$(realpath -m "${QUORVEL_CLEAN_ROOM_WORK:-/var/tmp/quorvel-clean-room}")
cache_max_days=30
base_packages=(make git ca-certificates)
private_dir=/root/private  # inside the root; only root may enter it
checkout=$private_dir/quorvel
self=$(realpath "$0")
say() { echo "clean-room: $*"; }

# Prints the first URI of the host's apt sources that serves the Debian suite itself, from
# both the one-line format (sources.list) and the deb822 format (*.sources).
host_mirror() {
  local list_files=() deb822_files=()
  [ -f /etc/apt/sources.list ] && list_files+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && list_files+=("$file"); done
  for file in /etc/apt/sources.list.d/*.sources; do [ -f "$file" ] && deb822_files+=("$file"); done
  {
    [ ${#list_files[@]} -gt 0 ] && sed -nE \
      "s/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?[[:space:]]+([^[:space:]]+)[[:space:]]+${suite}[[:space:]].*/\2/p" \
      "${list_files[@]}"
    [ ${#deb822_files[@]} -gt 0 ] && awk -v suite="$suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          else if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Enabled:/) enabled = substr($i, 9)
        }
        gsub(/[[:space:]]+/, " ", types); gsub(/[[:space:]]+/, " ", suites)
        gsub(/[[:space:]]/, "", enabled)
        if (enabled == "yes" && types ~ / deb / && suites ~ (" " suite " ")) {
          split(uris, listed, " "); print listed[1]
        }
      }' "${deb822_files[@]}"
  } | head -n 1
}

# Prints why a clean room cannot run here and fails, or prints what it will use.
check() {
  [ "$(id -u)" -eq 0 ] || { echo "not running as root"; return 1; }
  command -v debootstrap >/dev/null || command -v apt-get >/dev/null ||
    { echo "neither debootstrap nor apt-get to install it"; return 1; }
  unshare --mount --pid --fork --kill-child true 2>/dev/null ||
    { echo "unshare cannot make a private mount and PID namespace here"; return 1; }
  local mirror
  mirror=$(host_mirror)
  [ -n "$mirror" ] || { echo "no '$suite' mirror in the host's apt sources"; return 1; }
  echo "root, unshare works, Debian mirror $mirror from the host's apt sources"
}

# True when something is mounted at or below the folder, or a process has its root there.
in_use() {
  local dir=$1 mount_point root_link
  while read -r _ mount_point _; do
    mount_point=$(printf '%b' "$mount_point")
    case "$mount_point/" in "$dir"/*) echo "  mounted: $mount_point" >&2; return 0 ;; esac
  done </proc/self/mounts
  for root_link in /proc/[0-9]*/root; do
    case "$(readlink "$root_link" 2>/dev/null)/" in
      "$dir"/*) echo "  process root: $root_link" >&2; return 0 ;;
    esac
  done
  return 1
}

# Removes a folder this script made under the work folder, never while anything uses it.
made_dirs=()
remove_made_dir() {
  local dir=$1
  case "$dir" in "$work_dir"/run-* | "$work_dir"/debootstrap-*) ;; *)
    say "refusing to remove $dir: not a folder this script makes" >&2; return 1 ;;
  esac
  if in_use "$dir"; then
    say "refusing to remove $dir: still in use (above); remove it by hand once free" >&2
    return 1
  fi
  rm -rf --one-file-system -- "$dir"
}

# Makes WORK_DIR/NAME-PID, records it for removal and leaves its path in made_dir (not printed:
# a command substitution's subshell would lose the record).
made_dir=""
make_dir() {
  mkdir -p "$work_dir"
  made_dir=$(realpath -m "$work_dir/$1-$$")
  mkdir "$made_dir"
  made_dirs+=("$made_dir")
}

# Runs debootstrap in its own mount namespace (it mounts /proc inside the target) and keeps
# the result as the cached tarball, written under a temporary name and then moved in place.
build_cache() {
  local tarball=$1 mirror=$2 stage started=$SECONDS
  make_dir debootstrap
  stage=$made_dir
  say "debootstrap --variant=$variant $suite from $mirror"
  unshare --mount --propagation private --fork --kill-child \
    debootstrap --variant="$variant" "$suite" "$stage" "$mirror" >"$stage.log" 2>&1 ||
    { tail -n 30 "$stage.log" >&2; rm -f "$stage.log"; say "debootstrap failed" >&2; return 1; }
  rm -f "$stage.log"
  tar -C "$stage" --numeric-owner -czf "$tarball.part" .
  mv "$tarball.part" "$tarball"
  remove_made_dir "$stage"
  say "debootstrap took $((SECONDS - started)) s; cached as $tarball"
}

# Fills the root from the cached tarball, rebuilding the cache when it is missing, older
# than a month, or does not unpack into a usable root.
unpack_root() {
  local root=$1 mirror=$2 tarball started=$SECONDS
  local key
  key=$(printf '%s %s %s' "$mirror" "$variant" "$(dpkg --print-architecture)" | sha256sum)
  tarball="$cache_dir/$suite-$variant-$(dpkg --print-architecture)-${key:0:12}.tar.gz"
  mkdir -p "$cache_dir"
  exec {lock}>"$cache_dir/lock"
  flock "$lock"
  [ -f "$tarball" ] && [ -n "$(find "$tarball" -mtime +"$cache_max_days")" ] &&
    { say "cached root is older than $cache_max_days days; rebuilding"; rm -f "$tarball"; }
  if [ -f "$tarball" ] && tar -C "$root" --numeric-owner -xzf "$tarball" 2>/dev/null &&
    [ -x "$root/usr/bin/apt-get" ] && [ -x "$root/bin/bash" ]; then
    say "root unpacked from the cache in $((SECONDS - started)) s ($tarball)"
  else
    [ -f "$tarball" ] && say "cached root $tarball is broken; rebuilding"
    rm -f "$tarball"
    in_use "$root" && { say "refusing to empty $root: still in use" >&2; return 1; }
    find "$root" -xdev -mindepth 1 -delete
    build_cache "$tarball" "$mirror"
    tar -C "$root" --numeric-owner -xzf "$tarball"
  fi
  exec {lock}>&-
}

# True when every keyring the sources file names (Signed-By) exists in the root too.
keyrings_present() {
  local root=$1 file=$2 keyring
  while read -r keyring; do
    [ -f "$root$keyring" ] || return 1
  done < <(grep -ioE 'signed-by[=:][[:space:]]*[^] ]+' "$file" | sed -E 's/^[^=:]*[=:][[:space:]]*//')
}

# Gives the root the host's Debian apt sources (those whose keyrings the root has too), so
# apt-get inside reaches the same mirror, and the host's name resolution.
copy_host_config() {
  local root=$1 copied=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -f "$file" ] && grep -Eq "[[:space:]]$suite([[:space:]]|$)" "$file" &&
      keyrings_present "$root" "$file"; then
      copied+=("$file")
    fi
  done
  if [ ${#copied[@]} -gt 0 ]; then
    rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
    for file in "${copied[@]}"; do cp "$file" "$root$file"; done
    say "apt sources from the host: ${copied[*]}"
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # debootstrap writes no /etc/hosts, which an installed system has, and a DNS server need not
  # know localhost (this host's answers that it does not exist): the loopback line, then the
  # host's own names.
  { printf '127.0.0.1\tlocalhost\n'; if [ -f /etc/hosts ]; then cat /etc/hosts; fi; } >"$root/etc/hosts"
  # The host's own certificate authorities (a network that inspects TLS has one), which the
  # root's ca-certificates adds to its bundle as it installs.
  local authorities=(/usr/local/share/ca-certificates/*.crt)
  if [ -f "${authorities[0]}" ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -L "${authorities[@]}" "$root/usr/local/share/ca-certificates/"
  fi
  # Packages install without starting services, as in any chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
}

# Clones the committed HEAD (not the working tree) into the private folder.
copy_checkout() {
  local root=$1 top head
  top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
  head=$(git -C "$top" rev-parse HEAD)
  say "testing the committed HEAD $(git -C "$top" log -1 --format='%h %s' "$head")"
  [ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
    say "note: the working tree has uncommitted changes; they are NOT tested"
  install -d -m 0700 "$root$private_dir"
  git clone --quiet --no-hardlinks "$top" "$root$checkout"
  git -C "$root$checkout" checkout --quiet --detach "$head"
}

# Inside the private namespaces, as PID 1: mounts what the root needs and runs the job there:
# test (make test, then make deb), deb (make deb) or package (the package's test on a root
# given nothing). Every mount and process goes away when this returns.
inside() {
  local root=$1 job=$2
  [ $$ -eq 1 ] || { say "--inside runs only as PID 1 of its own namespace" >&2; exit 2; }
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
  # A /dev of its own: a few device nodes on a tmpfs, never the host's /dev.
  mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
  local node name major minor
  for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    read -r name major minor <<<"$node"
    mknod -m 666 "$root/dev/$name" c "$major" "$minor"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s pts/ptmx "$root/dev/ptmx"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"

  # node trusts its own list of authorities, not the system's: npm is pointed at the bundle.
  local environment=(HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
  for name in CI http_proxy https_proxy no_proxy; do
    [ -n "${!name:-}" ] && environment+=("$name=${!name}")
  done
  local commands
  case "$job" in
    test) commands="make test && make deb" ;;
    deb) commands="make deb" ;;
    package)
      # shellcheck disable=SC2016 # the script's variables expand inside the root
      chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c '
        started=$SECONDS
        /var/tmp/package/deb_test.sh /var/tmp/package/*.deb
        status=$?
        echo "clean-room: the package test took $((SECONDS - started)) s and exited with status $status"
        exit $status'
      return
      ;;
  esac
  # shellcheck disable=SC2016 # the script's variables expand inside the root
  chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c '
    set -u
    commands=$1
    checkout=$2
    shift 2
    started=$SECONDS
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@" >/dev/null ||
      { echo "clean-room: installing $* failed" >&2; exit 1; }
    echo "clean-room: installed $* in $((SECONDS - started)) s; now $commands"
    started=$SECONDS
    cd "$checkout" && bash -c "$commands"
    status=$?
    echo "clean-room: $commands took $((SECONDS - started)) s and exited with status $status"
    exit $status' clean-room "$commands" "$checkout" "${base_packages[@]}"
}

inner_pid=""
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$inner_pid" ] && kill -0 "$inner_pid" 2>/dev/null; then
    kill -KILL "$inner_pid" 2>/dev/null || true
    wait "$inner_pid" 2>/dev/null || true
  fi
  local dir
  for dir in "${made_dirs[@]}"; do
    rm -f -- "$dir.log"
    [ -d "$dir" ] && { remove_made_dir "$dir" || status=1; }
  done
  say "total $((SECONDS)) s"
  exit "$status"
}

# Runs a job in the root inside private namespaces and returns its status.
run_inside() {
  local root=$1 job=$2 status=0
  unshare --mount --pid --fork --kill-child --propagation private "$self" --inside "$root" "$job" &
  inner_pid=$!
  wait "$inner_pid" || status=$?
  inner_pid=""
  return "$status"
}

# The package made in the first root goes to a second, fresh one with its test beside it, and
# the first root is removed before the second one runs.
test_package() {
  local first=$1 mirror=$2 second package
  package=$(find "$first$checkout/dist" -maxdepth 1 -name 'quorvel_*.deb' -print -quit)
  [ -n "$package" ] || { say "the first root made no package in dist/" >&2; return 1; }
  make_dir run-package
  second=$made_dir
  unpack_root "$second" "$mirror"
  copy_host_config "$second"
  mkdir -p "$second/var/tmp/package"
  cp "$package" "$first$checkout/tests/package/deb_test.sh" "$second/var/tmp/package/"
  remove_made_dir "$first"
  say "installing $(basename "$package") on a root given nothing"
  run_inside "$second" package
}

main() {
  local first_job=$1 reason
  if ! reason=$(check); then
    say "cannot run here: $reason" >&2
    exit 1
  fi
  if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  fi
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local mirror root
  mirror=$(host_mirror)
  make_dir run
  root=$made_dir
  unpack_root "$root" "$mirror"
  copy_host_config "$root"
  copy_checkout "$root"
  run_inside "$root" "$first_job"
  test_package "$root" "$mirror"
}

case "${1:-}" in
  --check) check ;;
  --inside) inside "$2" "$3" ;;
  --package) main deb ;;
  "") main test ;;
  *) echo "usage: $0 [--package | --check]" >&2; exit 2 ;;
esac
