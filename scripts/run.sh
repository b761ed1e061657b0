#!/usr/bin/env bash
# Builds the program and runs it: on your display when there is one, otherwise on a private
# virtual screen the size of the device's, recording a still picture and a short animation.
set -euo pipefail
. "$(dirname "$0")/usage.sh" scripts/run.sh
caller=$PWD
cd "$(dirname "$0")/.."
source=$PWD

usage() {
    cat <<'EOF'
Usage: scripts/run.sh [options]

Builds build/ostrel and runs it. With a reachable display (a Wayland compositor at
WAYLAND_DISPLAY, or an X display at DISPLAY) it runs there until you quit: tap (left click) and
choose "Quit", or press the Up key.

Without a display it starts a private virtual screen (Xvfb), runs the program full-screen on it
for a few seconds, quits it with the Up key as a user would, and prints where the pictures went:
a still frame (ostrel.png) and an animation of the overlay sliding (ostrel.webp), made of the
last ten frames the program drew, one step apart: a full cycle, which loops without a jump.

Options (of this command, not of the program, which takes none):
  --headless        run on a virtual screen even when a display is there
  --size WxH        virtual screen size (default 240x320, the device's portrait screen)
  --seconds N       how long the program runs there before it is quit (default 2)
  --fps N           frames a second the animation plays at (default 10; one of
                    1 2 4 5 8 10 20 25 40 50)
  --out DIR         where the pictures go (default build/pictures in the checkout)
  --program FILE    run this already built program instead of building one; on a virtual
                    screen its frames are read by the probe of its build folder
                    (bench/libframe_probe.so beside it), else by the checkout's, built if need be
  -h, --help        this text
--size, --seconds, --fps and --out apply to the virtual screen only. Relative paths are taken
from the folder you run the command in. Usage errors exit with 2, a program that fails with 1.
EOF
}

absolute() {
    case "$1" in /*) echo "$1" ;; *) echo "$caller/$1" ;; esac
}

headless=0
size=240x320
seconds=2
fps=10
out=""
program=""
virtual_only=""
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) headless=1; shift; continue ;;
        -h|--help) usage; exit 0 ;;
        --size|--seconds|--fps|--out|--program)
            [ $# -ge 2 ] || usage_error "$1 needs a value"
            case "$1" in
                --size) size=$2; virtual_only="$virtual_only $1" ;;
                --seconds) seconds=$2; virtual_only="$virtual_only $1" ;;
                --fps) fps=$2; virtual_only="$virtual_only $1" ;;
                --out) out=$(absolute "$2"); virtual_only="$virtual_only $1" ;;
                --program) program=$(absolute "$2") ;;
            esac
            shift 2 ;;
        *) usage_error "unknown option: $1" ;;
    esac
done
check_size "$size"
[ "$seconds" != 0 ] || usage_error "--seconds must be at least 1: the program runs that long before it is quit"
[[ "$seconds" =~ ^[1-9][0-9]{0,3}$ ]] || usage_error "--seconds must be a whole number of seconds from 1 to 9999"
# A frame of the animation lasts a whole number of milliseconds, and viewers slow frames shorter
# than 20 ms down.
case " 1 2 4 5 8 10 20 25 40 50 " in
    *" $fps "*) ;;
    *) usage_error "--fps must be one of 1 2 4 5 8 10 20 25 40 50: whole milliseconds a frame, 20 or more" ;;
esac
if [ -n "$program" ]; then
    [ -e "$program" ] || usage_error "no program at $program"
    [ -f "$program" ] && [ -x "$program" ] || usage_error "$program is not an executable file"
fi

. scripts/deps.sh
display_reachable() {
    command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1
}
# A compositor's socket at WAYLAND_DISPLAY (a path, or a name in XDG_RUNTIME_DIR).
wayland_reachable() {
    local socket=${WAYLAND_DISPLAY:-}
    [ -n "$socket" ] || return 1
    case $socket in /*) ;; *) socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket ;; esac
    [ -S "$socket" ]
}
# The probe that records the frames: the one of the program's own build, else the checkout's.
probe=""
if [ -n "$program" ] && [ -f "$(dirname "$program")/bench/libframe_probe.so" ]; then
    probe=$(dirname "$program")/bench/libframe_probe.so
fi
# Everything this run may need is asked for at once, so that where nothing can be installed the
# whole list is named in one go: the virtual screen's tools too while it cannot yet be told
# whether the display can be reached.
groups="run"
wayland=0
if [ "$headless" = 0 ] && wayland_reachable; then
    wayland=1
elif [ "$headless" = 0 ] && [ -n "${DISPLAY:-}" ]; then
    groups="$groups x11"
    command -v xdpyinfo >/dev/null 2>&1 || groups="$groups record"
else
    groups="$groups record"
    headless=1
fi
[ -n "$program" ] && { [ -n "$probe" ] || [ "$headless" = 0 ]; } || groups="$groups build"
# Where the pictures go, checked before anything is installed or built.
check_out() {
    [ -n "$out" ] || out=$source/build/pictures
    if ! mkdir -p "$out" 2>/dev/null || [ ! -d "$out" ] || [ ! -w "$out" ]; then
        usage_error "--out: cannot write pictures into $out"
    fi
}
[ "$headless" = 0 ] || check_out
need_packages $groups
where="the display ${DISPLAY:-}"
if [ "$wayland" = 1 ]; then
    where="the Wayland display $WAYLAND_DISPLAY"
elif [ "$headless" = 0 ] && ! display_reachable; then
    echo "Cannot reach the display $DISPLAY; running on a virtual screen instead." >&2
    headless=1
fi

if [ "$headless" = 1 ]; then
    check_out
    need_packages record
elif [ -n "$virtual_only" ]; then
    echo "Running on $where: ignoring$virtual_only, which apply to a virtual screen only (use --headless)." >&2
fi

if [ -z "$program" ] || { [ "$headless" = 1 ] && [ -z "$probe" ]; }; then
    need_packages build
    # Two runs started at once in one checkout take turns at the build folder.
    hold_build_folder build
    echo "== building build/ostrel"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF >/dev/null
    if [ -z "$program" ]; then
        # Everything, the icons included, so that build/ can be installed and packed as it is.
        cmake --build build
        program=$source/build/ostrel
    else
        cmake --build build --target frame_probe
    fi
    release_build_folder
    probe=$source/build/bench/libframe_probe.so
fi

if [ "$headless" = 0 ]; then
    echo "== running $program on $where (tap and choose Quit, or press Up, to end it)"
    exec "$program"
fi

# --- On a virtual screen ---------------------------------------------------------------------
work=$(mktemp -d)
server=""
running=""
cleanup() {
    [ -n "$running" ] && kill "$running" 2>/dev/null || true
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Interrupted or stopped, it still ends the program and the screen and removes its frames.
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== starting a virtual screen of $size"
# On a display number well above those desktops and compositors take for themselves (wlroots'
# Xwayland looks only at :0 to :32): Xvfb writes the number once it accepts connections, or
# exits, and the read ends empty, when another server holds it.
mkfifo "$work/ready"
number=""
for attempt in 0 1 2 3 4 5 6 7; do
    candidate=$((100 + ($$ * 8 + attempt) % 30000))
    # -noreset: a server whose last client leaves resets itself, and refuses connections meanwhile.
    Xvfb ":$candidate" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/ready" \
        >"$work/xvfb.log" 2>&1 &
    server=$!
    read -r number <"$work/ready" || true
    [ -z "$number" ] || break
    wait "$server" 2>/dev/null || true
    server=""
    grep -q -i "already active\|already running\|in use" "$work/xvfb.log" || break
done
if [ -z "$number" ]; then
    echo "The virtual screen did not start:" >&2
    sed 's/^/  /' "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"

echo "== running $program on the virtual screen $DISPLAY"
# Said, so that nobody looks for its window on the session's compositor.
[ -z "${WAYLAND_DISPLAY:-}" ] ||
    echo "== as an X client of the virtual screen, not on the Wayland display $WAYLAND_DISPLAY"
mkdir "$work/frames"
# The probe keeps the last frames the program draws and writes them out when it exits. The loader
# splits LD_PRELOAD at spaces and colons, so it names the probe alone and finds it through
# LD_LIBRARY_PATH, which a folder with spaces does not break. A program built with
# AddressSanitizer accepts a library loaded before its runtime only when told so. An empty
# WAYLAND_DISPLAY keeps it an X client of the virtual screen in a Wayland session.
mkdir "$work/preload"
ln -s "$probe" "$work/preload/libframe_probe.so"
WAYLAND_DISPLAY= PROBE_CAPTURE="$work/frames" LD_PRELOAD=libframe_probe.so \
    LD_LIBRARY_PATH="$work/preload${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$program" >"$work/program.log" 2>&1 &
running=$!

# A message box is a top-level window titled "Error" (the program's) or "GLUT|ES" (the
# toolkit's), without a window class. Answer each with OK, the pointer over it, as a user would.
answer_box() {
    local listing box id x y
    listing=$(xwininfo -root -children 2>/dev/null || true)
    box=$(grep -E '^ +0x[0-9a-f]+ "(Error|GLUT\|ES)": \(\)' <<<"$listing" | head -n 1 || true)
    [ -n "$box" ] || return 1
    read -r id x y <<<"$(sed -E 's/^ +(0x[0-9a-f]+) .* [0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3/' <<<"$box")"
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || return 1
    xdotool mousemove $((x + 20)) $((y + 20)) sleep 0.1 key Return 2>/dev/null || true
    sleep 0.2
    return 0
}

window_up() {
    xwininfo -root -children 2>/dev/null | grep -q '("ostrel" "GLUT|ES")'
}

# The program ended or failed: answer its boxes until it ends, then say what happened.
report_failure() {
    local status tries=0 opened=$1
    while kill -0 "$running" 2>/dev/null; do
        answer_box || sleep 0.05
        tries=$((tries + 1))
        if [ "$tries" -gt 400 ]; then
            echo "The program does not end; stopping it." >&2
            kill -9 "$running" 2>/dev/null || true
        fi
    done
    set +e
    wait "$running"
    status=$?
    set -e
    running=""
    if [ "$status" = 0 ] && [ "$opened" = 0 ]; then
        echo "$program ended with exit code 0 without opening its window." >&2
    else
        echo "The program failed with exit code $status." >&2
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "The virtual screen had stopped:" >&2
        sed 's/^/  /' "$work/xvfb.log" >&2
    fi
    if grep -q . "$work/program.log"; then
        echo "It said (box title: text):" >&2
        sed 's/^/  /' "$work/program.log" >&2
    fi
    exit 1
}

# Started means: its window is up and, a moment later, no box has come and it still runs.
for _ in $(seq 400); do
    kill -0 "$running" 2>/dev/null || report_failure 0
    window_up && break
    answer_box && report_failure 0
    sleep 0.05
done
window_up || report_failure 0
for _ in $(seq 10); do
    answer_box && report_failure 1
    kill -0 "$running" 2>/dev/null || report_failure 1
    sleep 0.05
done

echo "== running for $seconds s"
for _ in $(seq $((seconds * 10))); do
    kill -0 "$running" 2>/dev/null || report_failure 1
    sleep 0.1
done

echo "== quitting with the Up key"
xdotool mousemove 10 10 key Up
# It writes its last frames as it ends: at large sizes that takes a while.
width=${size%x*}
height=${size#*x}
for _ in $(seq $((100 + width * height / 40000))); do kill -0 "$running" 2>/dev/null || break; sleep 0.05; done
kill -0 "$running" 2>/dev/null && report_failure 1
set +e
wait "$running"
status=$?
set -e
running=""
if [ "$status" -ne 0 ]; then
    echo "The program ended with exit code $status after the Up key." >&2
    sed 's/^/  /' "$work/program.log" >&2
    exit 1
fi
frames=("$work"/frames/frame-{0..9}.ppm)
drawn=0
for frame in "${frames[@]}"; do
    [ -s "$frame" ] && drawn=$((drawn + 1))
done
if [ "$drawn" -lt 10 ] && [ "$drawn" -gt 0 ]; then
    echo "The program ran and quit with exit code 0, but drew only $drawn frames in $seconds s on a" >&2
    echo "$size screen, and the animation takes ten. Each frame is read back for the recording," >&2
    echo "which at large sizes takes long: give it more time (--seconds) or a smaller --size." >&2
    exit 1
elif [ "$drawn" -lt 10 ]; then
    echo "The program quit, but the probe did not leave its ten last frames:" >&2
    sed 's/^/  /' "$work/program.log" >&2
    exit 1
fi

echo "== encoding the still picture and the animation"
convert "${frames[9]}" "$out/ostrel.png"
img2webp -loop 0 -lossless -d $((1000 / fps)) "${frames[@]}" -o "$out/ostrel.webp" >/dev/null 2>&1 || {
    echo "Could not encode the animation." >&2
    exit 1
}
echo "The program ran and quit with exit code 0."
echo "still:     $out/ostrel.png"
echo "animation: $out/ostrel.webp"
