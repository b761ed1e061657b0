# Installs the Debian packages a step needs, when they are missing. Sourced by the other scripts:
#   need_packages build run test
#   need_packages windows windows_test
# Runs apt-get as root, or through sudo; otherwise names what is missing and stops.

packages_build="g++ cmake ninja-build pkg-config libgles-dev libegl-dev libgl-dev freeglut3-dev libsdl2-dev libx11-dev"
packages_run="libgl1-mesa-dri libglx-mesa0 libegl-mesa0"
packages_test="libgtest-dev libxtst-dev xvfb xauth xfonts-base x11-utils xdotool imagemagick"
packages_x11="x11-utils"
packages_record="xvfb xauth xfonts-base x11-utils xdotool imagemagick"
packages_fuzz="clang libclang-rt-dev"
packages_bench="libbenchmark-dev libstb-dev xvfb xauth x11-utils xdotool"
# The Windows build (mingw-w64 and Khronos' GL ES headers), and running it and its tests under
# wine (GoogleTest's source cross-builds).
packages_windows="g++-mingw-w64-x86-64-posix mingw-w64 libgles-dev cmake ninja-build wine wine64"
packages_windows_test="googletest wine wine64 xvfb xauth libxtst-dev libgtest-dev"

need_packages() {
    local wanted="" group missing="" package
    for group in "$@"; do
        eval "wanted=\"\$wanted \$packages_$group\""
    done
    for package in $wanted; do
        case " $missing " in *" $package "*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0

    local runner=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            runner="sudo"
        else
            echo "These Debian packages are missing:$missing" >&2
            echo "Install them as root (apt-get install$missing) and run this again." >&2
            exit 1
        fi
    fi
    echo "== installing:$missing"
    if ! $runner env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
       ! $runner env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null; then
        echo "Could not install:$missing" >&2
        exit 1
    fi
}
