#!/usr/bin/env bash
# Makes the root file system of the machine the console tests boot (tests/support/
# virtual_machine.h): a minimal Debian of this machine's release with Debian's kernel, Mesa, GBM,
# libinput and udev, which the machine mounts read-only over 9p. Made once per machine and kept
# under /var/tmp; made again when the package list below or the machine's first process changes.
#   scripts/vm-root.sh [amd64|arm64]     prints the root's folder on its last line
#
# The x86-64 root is a chroot made by debootstrap; its initramfs is given the 9p modules, so the
# kernel can mount it. An arm64 root cannot run its maintainer scripts here (no binfmt_misc):
# its packages are unpacked as they are, and the machine boots a small initramfs of its own that
# loads the 9p modules and mounts it.
set -euo pipefail
. "$(dirname "$0")/usage.sh" scripts/vm-root.sh
arch=${1:-amd64}
case "$arch" in
    amd64|arm64) ;;
    -h|--help)
        echo "Usage: scripts/vm-root.sh [amd64|arm64]"
        sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
        exit 0 ;;
    *) usage_error "scripts/vm-root.sh: no machine for $arch; amd64 or arm64" ;;
esac
[ $# -le 1 ] || usage_error "scripts/vm-root.sh takes one architecture only, not: ${*:2}"
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages vm
if [ "$arch" = arm64 ]; then need_packages vm_arm64; fi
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
  libinput10 libxkbcommon0 xkb-data libseat1 seatd libx11-6 libasan8 libubsan1 util-linux procps"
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
# The arm64 machine's initramfs: the modules that mount the root over 9p (each after those it
# needs, as modules.dep says) and a first process of its own, built static with the cross
# compiler, that loads them, mounts the root and hands over to the root's first process.
make_arm64_initramfs() {
    local root=$1 version=$2 work order=""
    work=$(mktemp -d)
    mkdir -p "$work/modules" "$work/root"
    local dep="$root/lib/modules/$version/modules.dep"
    # A module's path in the kernel's tree, then those it needs first. Debian 13 keeps its modules
    # compressed (NAME.ko.xz), which the kernel takes as they are.
    add_module() {
        local path needs suffix
        for suffix in .ko .ko.xz .ko.zst .ko.gz; do
            path=$(awk -F: -v name="/$1$suffix" 'index($1, name) > 0 && index($1, name) == length($1) - length(name) + 1 {print $1; exit}' "$dep")
            [ -z "$path" ] || break
        done
        [ -n "$path" ] || return 0
        needs=$(awk -F: -v path="$path" '$1 == path {print $2; exit}' "$dep")
        for need in $needs; do need=${need##*/}; add_module "${need%%.ko*}"; done
        case " $order " in *" $path "*) ;; *) order="$order $path" ;; esac
    }
    for module in virtio_pci virtio_mmio 9pnet_virtio 9p; do add_module "$module"; done
    local n=10
    for path in $order; do
        cp "$root/lib/modules/$version/$path" "$work/modules/$n-$(basename "$path")"
        n=$((n + 1))
    done
    cat >"$work/init.c" <<'INIT'
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>
static int byName(const struct dirent** a, const struct dirent** b) { return strcmp((*a)->d_name, (*b)->d_name); }
int main(void) {
    struct dirent** names;
    int count = scandir("/modules", &names, NULL, byName);
    for (int i = 0; i < count; ++i) {
        char path[512];
        snprintf(path, sizeof path, "/modules/%s", names[i]->d_name);
        int module = open(path, O_RDONLY | O_CLOEXEC);
        /* A compressed module is the kernel's to unpack (MODULE_INIT_COMPRESSED_FILE). */
        int compressed = strstr(names[i]->d_name, ".ko.") != NULL;
        if (module >= 0) syscall(SYS_finit_module, module, "", compressed ? 4 : 0), close(module);
    }
    /* The share's device may come a moment after its driver: a minute at most. */
    int tries = 0;
    while (mount("rootfs", "/root", "9p", MS_RDONLY,
                 "trans=virtio,version=9p2000.L,msize=262144,cache=loose") != 0) {
        if (++tries == 1200) {
            perror("mount the root");
            return 1;
        }
        usleep(50000);
    }
    if (chdir("/root") != 0 || mount(".", "/", NULL, MS_MOVE, NULL) != 0 || chroot(".") != 0) {
        perror("switch to the root");
        return 1;
    }
    execl("/sbin/ostrel-vm-init", "ostrel-vm-init", (char*)NULL);
    perror("/sbin/ostrel-vm-init");
    return 1;
}
INIT
    aarch64-linux-gnu-gcc -static -O2 -o "$work/init" "$work/init.c"
    rm "$work/init.c"
    (cd "$work" && find . | cpio -o -H newc --quiet) >"$root/boot/ostrel-initrd.img"
    rm -rf "$work"
}

# Rebuilt when what goes into it changes.
key=$( { echo "$release $arch $mirror"; echo $packages; echo "$init"
         [ "$arch" = amd64 ] || declare -f make_arm64_initramfs; } | sha256sum | cut -c1-16)
root=/var/tmp/ostrel-vm-$release-$arch-$key
if [ -e "$root/.complete" ]; then
    echo "$root"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/vm-root.sh needs root to make the machine's root: it runs debootstrap and chroot." >&2
    exit 1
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
    version=$(ls "$root.new/lib/modules" | head -n 1)
    depmod -b "$root.new" "$version"
    make_arm64_initramfs "$root.new" "$version" >>"$log" 2>&1 || {
        echo "could not make the arm64 machine's initramfs; its log: $log" >&2; tail -n 20 "$log" >&2; exit 1; }
fi
rm -f "$root.new"/var/cache/apt/archives/*.deb
printf '%s\n' "$init" >"$root.new/sbin/ostrel-vm-init"
chmod 755 "$root.new/sbin/ostrel-vm-init"
touch "$root.new/.complete"
mv "$root.new" "$root"
echo "$root"
