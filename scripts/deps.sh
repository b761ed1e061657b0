# Sourced by every script of the project, first thing after its own options are read:
#   . scripts/deps.sh
#   need_packages build run test
#   need_packages windows windows_test
#
# A failing command ends the script with a line that names the script, the command and its line,
# and how to see more, so that no script ever ends without saying why.
#
# need_packages installs the Debian packages a step needs, when they are missing. It runs apt-get
# as root, or through sudo. Where it cannot install (no apt-get, not root and no sudo, or apt-get
# fails), it names what is missing, as Debian packages and as the commands and pkg-config modules
# other systems know them by, and stops.
#
# Each entry is a Debian package, optionally with what shows it is there without dpkg:
#   package=cmd/NAME   a command on the PATH
#   package=pc/NAME    a pkg-config module
# An entry counts as present when that check passes or dpkg says the package is installed. Where
# there is no dpkg, an entry without a check cannot be told and counts as present.

# The failing command's own output, if any, came just before this. A command substitution or
# subshell that fails only passes its code on; the script itself says it once.
name_the_failed_step() {
    local code=$? line=${BASH_LINENO[0]} command=$BASH_COMMAND
    # Where the script takes failures itself (set +e), they are its own to report.
    case $- in *e*) ;; *) return 0 ;; esac
    [ "$BASHPID" = "$$" ] || exit "$code"
    trap - ERR
    {
        echo "${0##*/}: failed with exit code $code at line $line: $command"
        echo "To see every step, run it again with the same arguments as: bash -x $0 ..."
    } >&2
    exit "$code"
}
set -E
trap name_the_failed_step ERR

packages_build="g++=cmd/g++ cmake=cmd/cmake ninja-build=cmd/ninja pkg-config=cmd/pkg-config
  libgles-dev=pc/glesv1_cm libegl-dev=pc/egl libgl-dev=pc/glx freeglut3-dev=pc/glut
  libsdl2-dev=pc/sdl2 libx11-dev=pc/x11 libwayland-dev=pc/wayland-client libxkbcommon-dev=pc/xkbcommon
  wayland-protocols=pc/wayland-protocols libpng-dev=pc/libpng libdrm-dev=pc/libdrm libgbm-dev=pc/gbm
  libinput-dev=pc/libinput libudev-dev=pc/libudev libseat-dev=pc/libseat"
packages_run="libgl1-mesa-dri libglx-mesa0 libegl-mesa0 libwayland-egl1 libxkbcommon0 libgbm1 libdrm2 libseat1
  libinput10"
# libc6-dbg names glibc's own functions in the sanitizers' reports, which the leak suppressions
# for memory glibc keeps match by name.
packages_test="libc6-dbg libgtest-dev=pc/gtest libxtst-dev=pc/xtst xvfb=cmd/Xvfb xauth=cmd/xauth xfonts-base
  x11-utils=cmd/xwininfo xdotool=cmd/xdotool imagemagick=cmd/identify webp=cmd/img2webp
  dpkg-dev=cmd/dpkg-shlibdeps file=cmd/file desktop-file-utils=cmd/desktop-file-validate lintian=cmd/lintian
  openbox=cmd/openbox icewm=cmd/icewm fluxbox=cmd/fluxbox xfwm4=cmd/xfwm4 twm=cmd/twm
  dbus-daemon=cmd/dbus-run-session dbus-x11=cmd/dbus-launch
  i3-wm=cmd/i3 i3status=cmd/i3status sway=cmd/sway weston=cmd/weston xwayland=cmd/Xwayland
  mutter=cmd/mutter phoc=cmd/phoc awesome=cmd/awesome cage=cmd/cage x11-xserver-utils=cmd/xhost
  kwin-wayland=cmd/kwin_wayland
  util-linux=cmd/setpriv strace=cmd/strace xmonad=cmd/xmonad ratpoison=cmd/ratpoison fvwm3=cmd/fvwm3
  dwm=cmd/dwm kwin-x11=cmd/kwin_x11"
# KWin 6 (Debian 13) binds its keys through a shortcut daemon that comes in a package of its own;
# Debian 12's KWin 5 has its daemon with it. Told by the release first, as a fresh machine has no
# package lists to ask yet; elsewhere by the lists.
if (. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && [ "${VERSION_ID:-0}" -ge 13 ] 2>/dev/null) ||
   apt-cache show kglobalacceld >/dev/null 2>&1; then
    packages_test="$packages_test kglobalacceld"
fi
packages_x11="x11-utils=cmd/xdpyinfo"
packages_record="xvfb=cmd/Xvfb xauth=cmd/xauth xfonts-base x11-utils=cmd/xwininfo xdotool=cmd/xdotool
  imagemagick=cmd/identify webp=cmd/img2webp"
packages_fuzz="clang=cmd/clang libclang-rt-dev"
packages_bench="libbenchmark-dev=pc/benchmark libstb-dev=pc/stb xvfb=cmd/Xvfb xauth=cmd/xauth
  x11-utils=cmd/xdpyinfo xdotool=cmd/xdotool weston=cmd/weston xwayland=cmd/Xwayland"
# The display tests' virtual machines (scripts/vm-root.sh): the machines, and the root they boot.
packages_vm="qemu-system-x86=cmd/qemu-system-x86_64 qemu-system-arm=cmd/qemu-system-aarch64
  debootstrap=cmd/debootstrap cpio=cmd/cpio kmod=cmd/depmod"
# The arm64 machine's first process is built with the cross compiler (scripts/vm-root.sh).
packages_vm_arm64="gcc-aarch64-linux-gnu=cmd/aarch64-linux-gnu-gcc"
# The check of what a newcomer meets (scripts/fresh-machine.sh).
packages_fresh_machine="debootstrap=cmd/debootstrap git=cmd/git"
# The Windows build (mingw-w64, Khronos' GL ES headers, and the build machine's compiler, GL ES and
# libpng for the icon maker), and running it and its tests under wine (GoogleTest's source
# cross-builds).
packages_windows="g++-mingw-w64-x86-64-posix=cmd/x86_64-w64-mingw32-g++-posix mingw-w64
  g++=cmd/g++ libgles-dev libpng-dev=pc/libpng cmake=cmd/cmake ninja-build=cmd/ninja wine=cmd/wine wine64"
packages_windows_test="googletest libgtest-dev=pc/gtest libxtst-dev=pc/xtst xvfb=cmd/Xvfb
  xauth=cmd/xauth"
# The web build (Emscripten, whose optimiser runs on Node.js; the icons are made by the icon maker
# built for the build machine), serving and opening it, and its tests in real browsers (their
# drivers come from npm).
packages_web="emscripten=cmd/emcc nodejs=cmd/node cmake=cmd/cmake ninja-build=cmd/ninja g++=cmd/g++
  libgles-dev=pc/glesv1_cm libpng-dev=pc/libpng"
# chromium-sandbox: Chromium's setuid sandbox, for a user where user namespaces are not to be
# had (a chroot), without which Chromium does not start there.
packages_web_serve="python3=cmd/python3"
packages_web_run="python3=cmd/python3 chromium=cmd/chromium chromium-sandbox webp=cmd/img2webp npm=cmd/npm"
packages_web_test="npm=cmd/npm chromium=cmd/chromium chromium-sandbox firefox-esr=cmd/firefox-esr xvfb=cmd/Xvfb
  xauth=cmd/xauth"

# Building for another processor and running its programs under qemu (scripts/cross.sh): the
# cross compiler and that architecture's libraries, as Debian's multiarch packages ("NAME:ARCH",
# after dpkg --add-architecture ARCH); the X server, window manager and tools the tests start are
# the build machine's own. A minimal chroot of the architecture checks its package.
packages_cross="qemu-user-static=cmd/qemu-aarch64-static cmake=cmd/cmake ninja-build=cmd/ninja
  pkg-config=cmd/pkg-config g++=cmd/g++ libgles-dev libpng-dev=pc/libpng xvfb=cmd/Xvfb xauth=cmd/xauth xfonts-base
  x11-utils=cmd/xwininfo xdotool=cmd/xdotool dpkg-dev=cmd/dpkg-shlibdeps file=cmd/file"
# The package's check looks at the screen and answers the boxes from outside, on a server with
# SDL's font.
packages_cross_package="debootstrap=cmd/debootstrap imagemagick=cmd/identify xfonts-75dpi"
cross_libraries="libgles-dev libegl-dev libgl-dev freeglut3-dev libsdl2-dev libx11-dev libxtst-dev
  libdrm-dev libgbm-dev libinput-dev libudev-dev libxkbcommon-dev libseat-dev
  libgtest-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0"
packages_cross_arm64="g++-aarch64-linux-gnu=cmd/aarch64-linux-gnu-g++ $(printf ' %s:arm64' $cross_libraries)"
packages_cross_armhf="g++-arm-linux-gnueabihf=cmd/arm-linux-gnueabihf-g++ $(printf ' %s:armhf' $cross_libraries)"
packages_cross_i386="g++-i686-linux-gnu=cmd/i686-linux-gnu-g++ $(printf ' %s:i386' $cross_libraries)"

# True when the entry's own check finds it.
entry_found() {
    case "$1" in
        *=cmd/*) command -v "${1#*=cmd/}" >/dev/null 2>&1 ;;
        *=pc/*) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "${1#*=pc/}" ;;
        *) return 1 ;;
    esac
}

# "the command ninja", "the pkg-config module glut", or nothing.
entry_other_name() {
    case "$1" in
        *=cmd/*) echo "the command ${1#*=cmd/}" ;;
        *=pc/*) echo "the pkg-config module ${1#*=pc/}" ;;
    esac
}

need_packages() {
    local wanted="" group entry package missing="" missing_entries="" unchecked=""
    for group in "$@"; do
        eval "wanted=\"\$wanted \$packages_$group\""
    done
    for entry in $wanted; do
        package=${entry%%=*}
        case " $missing $unchecked " in *" $package "*) continue ;; esac
        entry_found "$entry" && continue
        unchecked="$unchecked $package"
        missing_entries="$missing_entries $entry"
    done
    # What the checks did not find, as dpkg sees it.
    if [ -n "$unchecked" ] && command -v dpkg-query >/dev/null 2>&1; then
        local installed
        # dpkg-query exits 1 for a package it has never heard of, which is the case to handle.
        # Both names of each: "NAME" and, for another architecture's, "NAME:ARCH".
        installed=" $({ dpkg-query -W -f='${Status} ${Package} ${binary:Package}\n' $unchecked 2>/dev/null || true; } |
                      sed -n 's/^install ok installed //p' | tr '\n' ' ') "
        for entry in $missing_entries; do
            package=${entry%%=*}
            case "$installed" in *" $package "*) ;; *) missing="$missing $package" ;; esac
        done
    else
        for entry in $missing_entries; do
            case "$entry" in *=*) missing="$missing ${entry%%=*}" ;; esac
        done
    fi
    [ -z "$missing" ] && return 0

    local runner="" reason=""
    if ! command -v apt-get >/dev/null 2>&1; then
        reason="there is no apt-get here"
    elif [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            runner="sudo"
        else
            reason="this is not root and there is no sudo"
        fi
    fi
    if [ -z "$reason" ]; then
        echo "== installing:$missing"
        if $runner env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
           $runner env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null; then
            return 0
        fi
        reason="apt-get failed"
    fi
    {
        echo "Could not install what this needs ($reason). Missing:"
        for package in $missing; do
            for entry in $missing_entries; do
                [ "${entry%%=*}" = "$package" ] || continue
                local other
                other=$(entry_other_name "$entry")
                echo "  $package${other:+ (Debian package; elsewhere: $other)}"
                break
            done
        done
        echo "On Debian: apt-get install$missing (as root). Elsewhere install the same from your"
        echo "system's packages; docs/linux.md lists what the build needs and how to build by hand."
    } >&2
    exit 1
}

# Holds the build folder for this script while it builds there: a second command in the same
# checkout waits until the first one's build is done instead of building over it. The lock is
# on the folder itself, which so holds no file of it. Where there is no flock (util-linux),
# builds are not held back.
build_folder_lock=""
hold_build_folder() {
    mkdir -p "$1"
    command -v flock >/dev/null 2>&1 || return 0
    exec {build_folder_lock}<"$1"
    if ! flock -n "$build_folder_lock"; then
        echo "== waiting for another command that is building in $1/"
        flock "$build_folder_lock"
    fi
}
release_build_folder() {
    [ -z "$build_folder_lock" ] || exec {build_folder_lock}>&-
    build_folder_lock=""
}
