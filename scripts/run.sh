#!/usr/bin/env bash
# Builds the program and runs it: on your display when there is one, otherwise on a private
# virtual screen the size of the device's, recording a still picture and a short animation.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
Usage: scripts/run.sh [options]

Builds build/ostrel and runs it. With a reachable display (DISPLAY) it runs there until you
quit: tap (left click) and choose "Quit", or press the Up key.

Without a display it starts a private virtual screen (Xvfb), runs the program full-screen on it,
records it, quits it with the Up key as a user would, and prints where the pictures went:
a still frame (ostrel.png) and an animation of the overlay sliding (ostrel.webp).

Options (of this command, not of the program, which takes none):
  --headless        record on a virtual screen even when a display is there
  --size WxH        virtual screen size (default 240x320, the device's portrait screen)
  --seconds N       how long to record (default 3)
  --fps N           frames per second of the animation (default 10)
  --out DIR         where the pictures go (default build/pictures)
  --program FILE    run this already built program instead of building one
  -h, --help        this text
EOF
}

headless=0
size=240x320
seconds=3
fps=10
out=build/pictures
program=""
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) headless=1 ;;
        --size) size=${2:?--size needs WxH}; shift ;;
        --seconds) seconds=${2:?--seconds needs a number}; shift ;;
        --fps) fps=${2:?--fps needs a number}; shift ;;
        --out) out=${2:?--out needs a folder}; shift ;;
        --program) program=${2:?--program needs a file}; shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
[[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "--size must look like 240x320" >&2; exit 2; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "--seconds must be a whole number" >&2; exit 2; }
[[ "$fps" =~ ^[1-9][0-9]*$ ]] || { echo "--fps must be a whole number" >&2; exit 2; }

. scripts/deps.sh
display_reachable() {
    [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1
}
if [ "$headless" = 0 ] && [ -n "${DISPLAY:-}" ]; then
    need_packages run x11
    display_reachable || headless=1
else
    headless=1
fi
[ "$headless" = 1 ] && need_packages run record

if [ -z "$program" ]; then
    need_packages build
    echo "== building build/ostrel"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF >/dev/null
    cmake --build build --target ostrel
    program=build/ostrel
fi
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

if [ "$headless" = 0 ]; then
    echo "== running $program on $DISPLAY (tap and choose Quit, or press Up, to end it)"
    exec "$program"
fi

# --- On a virtual screen ---------------------------------------------------------------------
work=$(mktemp -d)
server=""
running=""
lock="${TMPDIR:-/tmp}/.ostrel-xvfb-start.lock"
cleanup() {
    [ -n "$running" ] && kill "$running" 2>/dev/null || true
    if [ -n "$server" ]; then
        # No other run picks a display number until this server has gone for good.
        exec 4>"$lock"
        flock 4
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        exec 4>&-
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== starting a virtual screen of $size"
# The first display number nobody holds, from 100 up. Starts are taken one at a time, until the
# program's window is up, and never while a server of ours stops, so that two runs never pick
# the same number.
exec 4>"$lock"
flock 4
number=100
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
# -noreset: a server whose last client leaves resets itself, and refuses connections meanwhile.
Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 4>&- &
server=$!
export DISPLAY=":$number"
for _ in $(seq 200); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
xdpyinfo >/dev/null 2>&1 || { echo "The virtual screen did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

echo "== running $program on the virtual screen $DISPLAY"
"$program" >"$work/program.log" 2>&1 4>&- &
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

# The program failed: answer its boxes until it ends, then say what they said.
report_failure() {
    local status tries=0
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
    echo "The program failed with exit code $status." >&2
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
    kill -0 "$running" 2>/dev/null || report_failure
    xwininfo -root -children 2>/dev/null | grep -q '("ostrel" "GLUT|ES")' && break
    answer_box && report_failure
    sleep 0.05
done
for _ in $(seq 10); do
    answer_box && report_failure
    kill -0 "$running" 2>/dev/null || report_failure
    sleep 0.05
done
xwininfo -root -children 2>/dev/null | grep -q '("ostrel" "GLUT|ES")' || report_failure
exec 4>&-

mkdir -p "$out"
frames=$((seconds * fps))
echo "== recording $seconds s at $fps frames a second"
start=$(date +%s%N)
for i in $(seq 1 "$frames"); do
    import -window root "$work/frame-$(printf %04d "$i").png"
    kill -0 "$running" 2>/dev/null || report_failure
    # Keep to the frame rate however long a capture took.
    wait_ms=$(( (start + i * 1000000000 / fps - $(date +%s%N)) / 1000000 ))
    if [ "$wait_ms" -gt 0 ]; then sleep "$((wait_ms / 1000)).$(printf %03d $((wait_ms % 1000)))"; fi
done

echo "== quitting with the Up key"
xdotool mousemove 10 10 key Up
for _ in $(seq 100); do kill -0 "$running" 2>/dev/null || break; sleep 0.05; done
kill -0 "$running" 2>/dev/null && report_failure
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

echo "== encoding"
cp "$work/frame-$(printf %04d "$frames").png" "$out/ostrel.png"
convert -delay $((100 / fps)) -loop 0 "$work"/frame-*.png -quality 75 "$out/ostrel.webp"
echo "The program ran and quit with exit code 0."
echo "still:     $out/ostrel.png"
echo "animation: $out/ostrel.webp"
