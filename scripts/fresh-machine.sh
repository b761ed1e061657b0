#!/usr/bin/env bash
# What a newcomer meets, on each Debian release the commands are tested on: Debian 12 (bookworm)
# and Debian 13 (trixie). For each, it makes a minimal Debian of that release with debootstrap,
# from this machine's own apt sources (its mirrors, with the release's name), clones the committed
# HEAD into copies of it and there, with no display and nothing installed beyond the base system:
#   1. the README's test command, as root, in a plain chroot (its root a folder, not a mount point,
#      as pbuilder and schroot make them), and then that the tests left nothing in /tmp;
#   2. in a container (its root a mount point), the README's run command, as a user with sudo,
#      then the README's install steps after it: the Debian package (cpack) and an install into
#      /usr/local;
#   3. in a third, untouched copy: the package installed with apt-get, which brings only what the
#      package itself declares, and the installed program started once with an image missing, so
#      that its message boxes must show and be answered.
# Then it reports each step's result, the time it took and where its log is, and the test
# command's counts. The releases are checked one after the other.
#
#   scripts/fresh-machine.sh [--dir DIR] [--release RELEASE]
#
# --release bookworm, trixie or both (the default).
#
# A developer's check, like a distribution check: not part of CI. Run it before finishing a
# change to the scripts, the packages, the CMake dependencies or the README's commands. It needs
# root (debootstrap, chroot and mounts) and the network to Debian's mirror. The minimal system
# and apt's downloads are kept in DIR (default /var/tmp/ostrel-fresh-machine) between runs, so a
# later run takes minutes; every run starts from fresh copies of it, which a run that passes
# removes, and one that fails leaves in DIR/run/RELEASE for a look.
set -euo pipefail
. "$(dirname "$0")/usage.sh" scripts/fresh-machine.sh
cd "$(dirname "$0")/.."
source=$PWD

usage() {
    echo "Usage: scripts/fresh-machine.sh [--dir DIR] [--release RELEASE]"
    sed -n '2,30s/^# \{0,1\}//p' "$0"
}

# The releases the commands are tested on, oldest first.
tested_releases="bookworm trixie"
dir=/var/tmp/ostrel-fresh-machine
releases=$tested_releases
while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --dir)
            [ $# -ge 2 ] || usage_error "--dir needs a value"
            case "$2" in /*) dir=$2 ;; *) dir=$PWD/$2 ;; esac
            shift 2 ;;
        --release)
            [ $# -ge 2 ] || usage_error "--release needs a value"
            case " $tested_releases both " in
                *" $2 "*) ;;
                *) usage_error "--release takes bookworm, trixie or both, not: $2" ;;
            esac
            if [ "$2" = both ]; then releases=$tested_releases; else releases=$2; fi
            shift 2 ;;
        *) usage_error "unknown option: $1" ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/fresh-machine.sh needs root: it runs debootstrap, chroot and mount. Try: sudo $0" >&2
    exit 1
fi

. scripts/deps.sh
need_packages fresh_machine

# More than one release: each in a run of its own, one after the other, then every summary.
if [ "$(wc -w <<<"$releases")" -gt 1 ]; then
    status=0
    for release in $releases; do
        echo "=== Debian $release"
        "$source/scripts/fresh-machine.sh" --dir "$dir" --release "$release" || status=1
        echo
    done
    for release in $releases; do
        cat "$dir/logs/$release/summary" 2>/dev/null || echo "Debian $release: no summary (see above)"
        echo
    done
    exit "$status"
fi
release=$releases

. /etc/os-release
host_release=${VERSION_CODENAME:?this machine\'s /etc/os-release names no release}
# This machine's Debian sources for its release (the release, its updates, its security fixes),
# named for the release checked: the same mirrors serve every release.
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
          awk -v host="$host_release" -v release="$release" '
              $2 == host || index($2, host "-") == 1 { print $1, release substr($2, length(host) + 1), $3 }' |
          sort -u)
mirror=$(awk -v release="$release" '$2 == release {print $1; exit}' <<<"$sources")
if [ -z "$mirror" ]; then
    echo "This machine's apt sources name no mirror for $host_release; add one, run apt-get update, and try again." >&2
    exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: only what is committed is checked; this checkout has uncommitted changes." >&2
fi
commit=$(git rev-parse --short HEAD)

base=$dir/base-$release
archives=$dir/archives/$release
runs=$dir/run/$release
logs=$dir/logs/$release
mkdir -p "$archives" "$logs"
rm -f "$logs/summary"

# --- The base system, made once ------------------------------------------------------------------
if [ ! -e "$base/.complete" ]; then
    echo "== making a minimal Debian $release in $base from $mirror (once; later runs reuse it)"
    rm -rf --one-file-system "$base.new"
    mkdir -p "$archives/base"
    debootstrap --variant=minbase --cache-dir="$archives/base" "$release" "$base.new" "$mirror" \
        >"$logs/debootstrap.log" 2>&1 || {
        echo "debootstrap failed; its log: $logs/debootstrap.log" >&2
        tail -n 20 "$logs/debootstrap.log" >&2
        exit 1
    }
    awk '{print "deb", $1, $2, $3}' <<<"$sources" >"$base.new/etc/apt/sources.list"
    rm -rf --one-file-system "$base"
    mv "$base.new" "$base"
    touch "$base/.complete"
fi

# --- Machines copied from it, each with what a running Debian has mounted --------------------------
mounted=()
unmount_all() {
    local at
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        at=${mounted[i]}
        umount -R "$at" 2>/dev/null || umount -R -l "$at" 2>/dev/null || true
    done
    mounted=()
}
# Nothing is deleted under a folder that still has something mounted below it.
remove_machine() {
    if findmnt -rn -o TARGET | grep -q -E "^$1(/|$)"; then
        echo "Something is still mounted under $1; not removing it." >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}
# kind: "container", whose root is a mount point of its own, as a container's or a machine's is,
# or "chroot", a plain chroot whose root is just a folder, as pbuilder and schroot make them.
make_machine() {
    local machine=$1 kind=$2
    remove_machine "$machine"
    mkdir -p "$(dirname "$machine")"
    cp -a "$base" "$machine"
    cp /etc/resolv.conf "$machine/etc/resolv.conf"
    # This machine's own trust for the network (a proxy's authority, say), as with its apt
    # sources: the machines reach the network the way this one does. ca-certificates takes them
    # in when it is installed.
    local authority
    for authority in /usr/local/share/ca-certificates/*.crt; do
        [ -f "$authority" ] || continue
        mkdir -p "$machine/usr/local/share/ca-certificates"
        cp "$authority" "$machine/usr/local/share/ca-certificates/"
    done
    if [ "$kind" = container ]; then
        mount --bind "$machine" "$machine" && mounted+=("$machine")
    fi
    mount -t proc proc "$machine/proc" && mounted+=("$machine/proc")
    mount -t sysfs sys "$machine/sys" && mounted+=("$machine/sys")
    mount --rbind /dev "$machine/dev" && mount --make-rslave "$machine/dev" && mounted+=("$machine/dev")
    mount -t tmpfs -o mode=1777 shm "$machine/dev/shm" && mounted+=("$machine/dev/shm")
    # apt's downloads, kept for the next run; one cache a machine, since apt locks its cache.
    mkdir -p "$archives/${machine##*/}"
    mount --bind "$archives/${machine##*/}" "$machine/var/cache/apt/archives" &&
        mounted+=("$machine/var/cache/apt/archives")
}
trap 'unmount_all' EXIT

# A step inside a machine: a shell command run as root or as the user, its log kept, its result
# and time noted.
results=()
failures=0
step() {
    local name=$1 machine=$2 log=$logs/$3.log user=$4 command=$5 start status=0
    echo "== $name (log: $log)"
    start=$(date +%s)
    if [ "$user" = root ]; then
        chroot "$machine" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 TERM=dumb ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS} \
            bash -c "$command" >"$log" 2>&1 </dev/null || status=$?
    else
        chroot "$machine" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TERM=dumb \
            ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS} \
            /usr/sbin/runuser -l "$user" -w NODE_EXTRA_CA_CERTS -c "$command" >"$log" 2>&1 </dev/null || status=$?
    fi
    local seconds=$(($(date +%s) - start)) verdict="passed"
    if [ "$status" -ne 0 ]; then
        verdict="FAILED with exit code $status"
        failures=$((failures + 1))
        echo "   $name failed; the end of its log:" >&2
        tail -n 15 "$log" | sed 's/^/   | /' >&2
    fi
    results+=("$(printf '%-54s %-26s %5d s   %s' "$name" "$verdict" "$seconds" "$log")")
}

rm -f "$logs"/step-*.log
as_root=$runs/as-root
as_user=$runs/as-user
as_installed=$runs/package-only

# The test command as root in a plain chroot, and the run command through sudo in a container,
# each from nothing, side by side.
make_machine "$as_root" chroot
git clone -q "$source" "$as_root/root/ostrel"
make_machine "$as_user" container
chroot "$as_user" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -c '
    useradd -m -s /bin/bash newcomer &&
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >/dev/null &&
    echo "newcomer ALL=(ALL) NOPASSWD:ALL" >/etc/sudoers.d/newcomer' >"$logs/step-0-user.log" 2>&1 || {
    echo "Could not set up a user with sudo in $as_user; log: $logs/step-0-user.log" >&2
    exit 1
}
git clone -q "$source" "$as_user/home/newcomer/ostrel"
chroot "$as_user" chown -R newcomer:newcomer /home/newcomer/ostrel

(
    step "test command (scripts/test.sh), as root, plain chroot" "$as_root" step-1-test root \
        'cd /root/ostrel && scripts/test.sh'
    # What the tests leave in /tmp, their X servers' locks and sockets included: nothing.
    step "nothing left in /tmp by the tests" "$as_root" step-1-leftovers root \
        'left=$(find /tmp -mindepth 1 -maxdepth 2 ! -path /tmp/.X11-unix ! -path /tmp/.ICE-unix \
                     ! -path /tmp/.XIM-unix ! -path /tmp/.font-unix ! -path /tmp/.Test-unix | sort)
         [ -z "$left" ] || { echo "left in /tmp:"; echo "$left"; exit 1; }'
    printf '%s\n' "${results[@]}" >"$logs/results-root"
    echo "$failures" >"$logs/failures-root"
) &
tests=$!

step "run command (scripts/run.sh), as a user with sudo" "$as_user" step-2-run newcomer \
    'cd ostrel && scripts/run.sh'
# The README's install steps, straight after the run command. Packing needs dpkg-dev and file,
# which the README names.
step "install steps after it: build, cpack -G DEB, install" "$as_user" step-3-install newcomer \
    'cd ostrel && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dpkg-dev file >/dev/null &&
     cmake --build build && (cd build && cpack -G DEB) &&
     sudo cmake --install build --prefix /usr/local && test -x /usr/local/bin/ostrel'

# The package alone, as a user's machine gets it, and a start that must show its boxes: checked
# with Xvfb and xdotool, which bring no library the program looks for.
deb=$(ls "$as_user"/home/newcomer/ostrel/build/ostrel_*.deb 2>/dev/null | head -n 1 || true)
if [ -n "$deb" ]; then
    make_machine "$as_installed" container
    cp "$deb" "$as_installed/tmp/"
    cp scripts/fresh-machine-box.sh "$as_installed/tmp/"
    step "the package installed alone, boxes shown" "$as_installed" step-4-package root \
        'apt-get update -qq &&
               DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/ostrel_*.deb >/dev/null &&
               DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
                   xvfb xauth x11-utils xdotool >/dev/null &&
               bash /tmp/fresh-machine-box.sh'
else
    results+=("$(printf '%-52s %-28s %5s     %s' "the package installed alone, boxes shown" "not run: no package" "-" "$logs/step-3-install.log")")
    failures=$((failures + 1))
fi

wait "$tests" || true
mapfile -t root_results <"$logs/results-root"
failures=$((failures + $(cat "$logs/failures-root")))
unmount_all

# The test command's counts: ctest's line for the whole suite, and the arm64 row's.
counts=$(grep -E '^[0-9]+% tests passed' "$logs/step-1-test.log" 2>/dev/null | sed 's/^/    /' || true)
{
    echo "Fresh Debian $release (minbase), commit $commit:"
    printf '  %s\n' "${root_results[@]}" "${results[@]}"
    [ -z "$counts" ] || { echo "  the test command's tests (the whole suite, then the arm64 row):"; echo "$counts"; }
    if [ "$failures" -ne 0 ]; then
        echo "$failures step(s) failed. The machines stay in $runs for a look (chroot DIR bash)."
    else
        echo "Every step passed."
    fi
} >"$logs/summary"
echo
cat "$logs/summary"
[ "$failures" -eq 0 ] || exit 1
# Only the base system and apt's downloads stay for the next run.
for machine in "$as_root" "$as_user" "$as_installed"; do
    [ ! -e "$machine" ] || remove_machine "$machine"
done
rmdir "$runs" "$dir/run" 2>/dev/null || true
