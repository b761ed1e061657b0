#!/usr/bin/env bash
# Makes the root file system of the virtual machine the display tests boot (tests/support/vm.h):
# a minimal Debian of this machine's release with Debian's kernel, Mesa, GBM, libinput and udev,
# which the machine mounts read-only over 9p. Made once per machine and kept under /var/tmp; made
# again when the package list below or this script changes.
#   scripts/vm-root.sh [amd64|arm64]     prints the root's folder on its last line
#
# The x86-64 root is a chroot made by debootstrap; its initramfs is given the 9p modules, so the
# kernel can mount it. An arm64 root cannot run its maintainer scripts here (no binfmt_misc):
# its packages are unpacked as they are, and the machine boots it whole as an initramfs.
set -euo pipefail
arch=${1:-amd64}
case "$arch" in
    amd64|arm64) ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "scripts/vm-root.sh: no machine for $arch (amd64 or arm64)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages vm
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/vm-root.sh needs root: it runs debootstrap and chroot." >&2
    exit 1
fi

. /etc/os-release
release=${VERSION_CODENAME:?this machine\'s /etc/os-release names no release}
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
         awk -v release="$release" '$2 == release {print $1; exit}')
[ -n "$mirror" ] || { echo "This machine's apt sources name no mirror for $release." >&2; exit 1; }

# What the machine runs: the kernel, udev (which tags the input devices libinput takes), Mesa's
# GBM and EGL with its software rasteriser, libinput, xkbcommon and its keymaps, the program's
# own libraries, the sanitizers' runtimes of the test build, and setpriv for a user without
# permission.
kernel=linux-image-$arch
packages="$kernel udev kmod libgl1-mesa-dri libegl1 libegl-mesa0 libgles1 libgbm1 libdrm2
  libinput10 libxkbcommon0 xkb-data libx11-6 libasan8 libubsan1 util-linux procps"
# The machine's first process: it mounts what a running system has and the test session's
# folder, and hands over to the session's own start (tests/support/vm.cpp writes it).
init='#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs run /run
mkdir -p /run/session
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 session /run/session
exec /bin/sh /run/session/init.sh'
# Rebuilt when what goes into it changes.
key=$( { echo "$release $arch $mirror"; echo $packages; echo "$init"; } | sha256sum | cut -c1-16)
root=/var/tmp/ostrel-vm-$release-$arch-$key
if [ -e "$root/.complete" ]; then
    echo "$root"
    exit 0
fi

exec {lock}>"/var/tmp/ostrel-vm-$release-$arch.lock"
flock "$lock"
if [ -e "$root/.complete" ]; then
    echo "$root"
    exit 0
fi
# Older roots of this release and processor, made from another list, go.
for old in /var/tmp/ostrel-vm-"$release-$arch"-*; do
    [ -d "$old" ] && [ "$old" != "$root" ] && rm -rf --one-file-system "$old"
done
rm -rf --one-file-system "$root.new"
log=/var/tmp/ostrel-vm-$release-$arch.log
echo "== making the virtual machine's root for $arch in $root (once; later runs reuse it)" >&2
list=$(echo $packages | tr ' ' ',')
if [ "$arch" = amd64 ]; then
    debootstrap --variant=minbase --include="$list" "$release" "$root.new" "$mirror" >"$log" 2>&1 || {
        echo "debootstrap failed; its log: $log" >&2; tail -n 20 "$log" >&2; exit 1; }
    printf '9p\n9pnet_virtio\nvirtio_pci\nvirtio_gpu\n' >>"$root.new/etc/initramfs-tools/modules"
    chroot "$root.new" update-initramfs -u -k all >>"$log" 2>&1
else
    debootstrap --variant=minbase --foreign --arch=arm64 --include="$list" "$release" "$root.new" \
        "$mirror" >"$log" 2>&1 || {
        echo "debootstrap failed; its log: $log" >&2; tail -n 20 "$log" >&2; exit 1; }
    for deb in "$root.new"/var/cache/apt/archives/*.deb; do dpkg-deb -x "$deb" "$root.new"; done
    rm -f "$root.new"/var/cache/apt/archives/*.deb
    version=$(ls "$root.new/lib/modules" | head -n 1)
    depmod -b "$root.new" "$version"
fi
rm -f "$root.new"/var/cache/apt/archives/*.deb
printf '%s\n' "$init" >"$root.new/sbin/ostrel-vm-init"
chmod 755 "$root.new/sbin/ostrel-vm-init"
touch "$root.new/.complete"
mv "$root.new" "$root"
echo "$root"
