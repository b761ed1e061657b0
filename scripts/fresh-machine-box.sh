#!/usr/bin/env bash
# Run by scripts/fresh-machine.sh inside a machine that has only the installed package and the
# tools of this check: starts the installed program with its overlay image missing, on a virtual
# screen, and checks that it shows its two message boxes in order, each answered with Return, and
# then ends with exit code 1.
set -euo pipefail
trap 'echo "${0##*/}: failed with exit code $? at line $LINENO: $BASH_COMMAND" >&2' ERR
rm /usr/lib/ostrel/rockchecker.tga
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 240x320x24 -nolisten tcp 3>"$work/ready" >"$work/xvfb.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
[ -s "$work/ready" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/ready")

ostrel 2>"$work/stderr" &
program=$!
# A box is a top-level window titled by its caption, "Error", without a class; its text goes to
# standard error too. Each is answered as a user would: Return with the pointer over it.
boxes=0
for _ in $(seq 300); do
    kill -0 "$program" 2>/dev/null || break
    box=$(xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "Error": \(\)' | head -n 1 || true)
    if [ -n "$box" ]; then
        boxes=$((boxes + 1))
        read -r id _ <<<"$box"
        echo "box $boxes shown: window $id, standard error so far:"
        sed 's/^/  /' "$work/stderr"
        x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
        y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
        xdotool mousemove $((x + 20)) $((y + 20)) sleep 0.1 key Return
        for _ in $(seq 50); do xwininfo -id "$id" >/dev/null 2>&1 || break; sleep 0.1; done
    fi
    sleep 0.1
done
status=0
if kill -0 "$program" 2>/dev/null; then
    echo "the program still runs after 30 s; stopping it"
    kill "$program"
fi
wait "$program" || status=$?
echo "exit code $status; standard error:"
sed 's/^/  /' "$work/stderr"
[ "$boxes" -eq 2 ] || { echo "expected 2 boxes, saw $boxes"; exit 1; }
[ "$status" -eq 1 ] || { echo "expected exit code 1"; exit 1; }
grep -n . "$work/stderr" | grep -A1 -F "Error: Can't Find TGA" | grep -q -F "Error: Error loading textures" ||
    { echo "expected on standard error: Error: Can't Find TGA, then Error: Error loading textures"; exit 1; }
echo "both boxes shown and answered; the program ended with 1"
