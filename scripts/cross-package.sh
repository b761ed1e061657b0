#!/usr/bin/env bash
# Run by scripts/cross.sh package ARCH once the cross build is made: packs the build as a Debian
# package for ARCH, installs it with apt-get in a minimal Debian of that architecture, which brings
# only what the package declares, and starts the installed program there on a virtual screen of
# this machine's: first as it is (its window covers the screen and shows the two pictures, and the
# Up key ends it with 0), then with its overlay image removed (the two message boxes, each answered
# with Return, and the exit code 1).
#
#   scripts/cross-package.sh ARCH BUILD
#
# The minimal system is made once with debootstrap in /var/tmp/ostrel-cross and copied for every
# run. It all runs in a user and mount namespace of its own, whose mounts go with it. Where this
# kernel cannot run ARCH's programs, qemu's user-mode emulator is registered for them with
# binfmt_misc in that namespace alone (the kernel keeps one table a user namespace), so that
# debootstrap's second stage, dpkg, apt-get and the program run in a plain chroot as on ARCH.
set -euo pipefail
[ $# -eq 2 ] || { echo "Usage: scripts/cross-package.sh ARCH BUILD (run by scripts/cross.sh package ARCH)" >&2; exit 2; }
arch=$1
build=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
. scripts/deps.sh
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/cross.sh package needs root: it runs debootstrap and a chroot. Try: sudo scripts/cross.sh package $arch" >&2
    exit 1
fi
# The emulator, and the ELF header bytes of the architecture's programs with the mask that
# binfmt_misc compares them under (machine 0xb7 AArch64, 0x28 ARM).
elf_mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
case $arch in
    arm64) qemu=qemu-aarch64-static loader=/lib/ld-linux-aarch64.so.1
           elf='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00' ;;
    armhf) qemu=qemu-arm-static loader=/lib/ld-linux-armhf.so.3
           elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00' ;;
    i386) qemu=qemu-i386-static loader=/lib/ld-linux.so.2 elf="" ;;
    *) echo "no package check for $arch" >&2; exit 2 ;;
esac

# The CPU model the build's tests run their programs on (cmake/linux-armhf.cmake), so that Mesa
# draws right; the system's own programs run on qemu's default one.
qemu_cpu=$(sed -n 's/^OSTREL_CROSS_QEMU_CPU:[A-Z]*=//p' "$build/CMakeCache.txt")
need_packages cross_package

. /etc/os-release
release=${VERSION_CODENAME:?this machine\'s /etc/os-release names no release}
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
          awk -v release="$release" '$2 == release || index($2, release "-") == 1' | sort -u)
mirror=$(awk -v release="$release" '$2 == release {print $1; exit}' <<<"$sources")
[ -n "$mirror" ] || { echo "This machine's apt sources name no mirror for $release." >&2; exit 1; }

dir=/var/tmp/ostrel-cross
base=$dir/base-$release-$arch
machine=$dir/run-$arch
logs=$dir/logs-$arch
mkdir -p "$logs"

# A command inside a system of ARCH, as root, with this machine's /dev, /proc and /sys and the
# virtual screens' sockets.
inside() {
    local root=$1 at
    shift
    for at in dev proc sys tmp/.X11-unix; do
        mkdir -p "$root/$at"
        findmnt -rn "$root/$at" >/dev/null || mount --rbind "/$at" "$root/$at"
    done
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
unmount() {
    local at
    for at in tmp/.X11-unix sys proc dev; do
        # Whatever is left goes with the namespace.
        ! findmnt -rn "$1/$at" >/dev/null || umount -l "$1/$at" 2>/dev/null || true
    done
}
mkdir -p /tmp/.X11-unix

deb=$build/ostrel_1.0.0_$arch.deb
if [ -z "${OSTREL_CROSS_NAMESPACE:-}" ]; then
    echo "== the Debian package for $arch"
    (cd "$build" && cpack -G DEB >"$logs/cpack.log" 2>&1) || { tail -n 20 "$logs/cpack.log" >&2; exit 1; }
    [ -f "$deb" ] || { echo "cpack made no $deb; its log: $logs/cpack.log" >&2; exit 1; }
    echo "   $deb: Architecture: $(dpkg-deb -f "$deb" Architecture)"
    echo "   Depends: $(dpkg-deb -f "$deb" Depends)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "the package is not for $arch" >&2; exit 1; }
    # debootstrap's first stage makes device files, which only this machine's root may.
    if [ ! -e "$base/.complete" ]; then
        echo "== making a minimal Debian $release for $arch in $base (once; later runs reuse it)"
        rm -rf --one-file-system "$base.new"
        debootstrap --foreign --arch="$arch" --variant=minbase "$release" "$base.new" "$mirror" \
            >"$logs/debootstrap.log" 2>&1 || { tail -n 20 "$logs/debootstrap.log" >&2; exit 1; }
    fi
fi

# Into a user and mount namespace of its own: this machine's user ids mapped as they are, so that
# dpkg can give files to the system's users; its mounts, and its binfmt_misc table, go with it.
if [ -z "${OSTREL_CROSS_NAMESPACE:-}" ]; then
    handshake=$(mktemp -d)
    mkfifo "$handshake/mapped"
    OSTREL_CROSS_NAMESPACE=1 unshare --user --mount --fork \
        bash -c 'read -r _ <"$0" && exec "$@"' "$handshake/mapped" "$0" "$arch" "$build" &
    holder=$!
    for _ in $(seq 250); do
        [ "$(readlink "/proc/$holder/ns/user")" != "$(readlink /proc/self/ns/user)" ] && break
        sleep 0.02
    done
    echo "0 0 65536" >"/proc/$holder/uid_map"
    echo "0 0 65536" >"/proc/$holder/gid_map"
    echo mapped >"$handshake/mapped"
    status=0
    wait "$holder" || status=$?
    rm -rf "$handshake"
    # The machine's mounts went with the namespace; a failed run's machine stays for a look.
    [ "$status" -ne 0 ] || rm -rf --one-file-system "$machine"
    exit "$status"
fi
if ! "$loader" --version >/dev/null 2>&1; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    # The kernel reads the escapes itself. F: the emulator is opened now, so that it runs inside
    # the chroot too.
    printf '%s' ":ostrel-$arch:M::$elf:$elf_mask:$(command -v "$qemu"):F" >/proc/sys/fs/binfmt_misc/register
fi
if [ ! -e "$base/.complete" ]; then
    start=$(date +%s)
    # No device files can be made in the namespace; debootstrap is told it runs where that is so
    # (a container), and the chroot has this machine's /dev.
    inside "$base.new" env DEBOOTSTRAP_DIR=/debootstrap container=lxc /debootstrap/debootstrap --second-stage \
        >>"$logs/debootstrap.log" 2>&1 || { tail -n 20 "$logs/debootstrap.log" >&2; exit 1; }
    unmount "$base.new"
    awk '{print "deb", $1, $2, $3}' <<<"$sources" >"$base.new/etc/apt/sources.list"
    # Nothing is started as a service here: a package's scripts are told so, as in any chroot.
    printf '#!/bin/sh\nexit 101\n' >"$base.new/usr/sbin/policy-rc.d"
    chmod +x "$base.new/usr/sbin/policy-rc.d"
    mv "$base.new" "$base"
    touch "$base/.complete"
    echo "   its second stage took $(($(date +%s) - start)) s"
fi

echo "== installing the package in a copy of it (log: $logs/install.log)"
rm -rf --one-file-system "$machine"
# All but its device files, which the namespace cannot make: the chroot has this machine's /dev.
mkdir -p "$machine/dev"
tar -C "$base" --one-file-system --exclude=./dev -cf - . | tar -C "$machine" -xf -
cp /etc/resolv.conf "$machine/etc/resolv.conf"
cp "$deb" "$machine/tmp/"
start=$(date +%s)
inside "$machine" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/${deb##*/}" \
    >"$logs/install.log" 2>&1 || { tail -n 20 "$logs/install.log" >&2; exit 1; }
echo "   installed in $(($(date +%s) - start)) s: $(grep -c '^Setting up' "$logs/install.log" || true) packages set up"

# This machine's virtual screen; the program inside connects to its socket.
work=$(mktemp -d)
server=""
finish() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
    unmount "$machine"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 240x320x24 -nolisten tcp 3>"$work/ready" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
[ -s "$work/ready" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=:$(cat "$work/ready")
export DISPLAY=$display

echo "== the installed program on $arch: the scene"
inside "$machine" env DISPLAY="$display" ${qemu_cpu:+QEMU_CPU=$qemu_cpu} ostrel >"$work/scene.log" 2>&1 &
program=$!
window=""
for _ in $(seq 600); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "Ostrel": \(.*"GLUT\|ES"\)' |
             awk '{print $1; exit}' || true)
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window of class GLUT|ES; the program said:"; cat "$work/scene.log"; exit 1; }
# What a person sees: the screen's colours, read back until the first frames are there (an
# emulated program takes seconds). One flat colour is what a broken driver shows; the two
# pictures blended give thousands.
colours=0
for _ in $(seq 60); do
    import -window root "$work/scene.png"
    colours=$(identify -format '%k' "$work/scene.png")
    [ "$colours" -lt 1000 ] || break
    kill -0 "$program" 2>/dev/null || break
    sleep 1
done
geometry=$(xwininfo -id "$window" | sed -n 's/^ *-geometry *//p')
echo "   window $window, $geometry, $colours colours on the screen"
cp "$work/scene.png" "$logs/scene.png"
xdotool mousemove 120 160 sleep 0.2 key Up
status=0
for _ in $(seq 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then kill "$program"; fi
wait "$program" || status=$?
echo "   the Up key ended it with $status"
[ "$colours" -ge 1000 ] || { echo "the screen shows $colours colours: not the scene (picture: $logs/scene.png)"; exit 1; }
[ "$status" -eq 0 ] || { echo "expected exit code 0 after the Up key; it said:"; cat "$work/scene.log"; exit 1; }

echo "== the installed program on $arch with its overlay image missing: the boxes"
rm "$machine/usr/lib/ostrel/rockchecker.tga"
inside "$machine" env DISPLAY="$display" ${qemu_cpu:+QEMU_CPU=$qemu_cpu} ostrel 2>"$work/stderr" &
program=$!
boxes=0
for _ in $(seq 1200); do
    kill -0 "$program" 2>/dev/null || break
    box=$(xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "Error": \(\)' | head -n 1 || true)
    if [ -n "$box" ]; then
        boxes=$((boxes + 1))
        read -r id _ <<<"$box"
        sleep 1
        echo "   box $boxes shown: window $id; standard error so far: $(tr '\n' ' ' <"$work/stderr")"
        x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
        y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
        xdotool mousemove $((x + 20)) $((y + 20)) sleep 0.2 key Return
        for _ in $(seq 100); do xwininfo -id "$id" >/dev/null 2>&1 || break; sleep 0.1; done
    fi
    sleep 0.1
done
status=0
if kill -0 "$program" 2>/dev/null; then echo "   the program still runs after 120 s; stopping it"; kill "$program"; fi
wait "$program" || status=$?
echo "   exit code $status"
[ "$boxes" -eq 2 ] || { echo "expected 2 boxes, saw $boxes; standard error:"; cat "$work/stderr"; exit 1; }
[ "$status" -eq 1 ] || { echo "expected exit code 1"; exit 1; }
grep -n . "$work/stderr" | grep -A1 -F "Error: Can't Find TGA" | grep -q -F "Error: Error loading textures" ||
    { echo "expected on standard error: Error: Can't Find TGA, then Error: Error loading textures"; exit 1; }
echo "The $arch package installs alone, shows the scene, ends with 0 on Up, and shows both boxes."
