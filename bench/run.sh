#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table, also written to build-bench/results.md.
# Each figure is a ratio of medians measured side by side in this run, the contenders
# interleaved: texture loading against a plain fread and against stb_image, the program's
# start-up and frame rate against a freeglut program that only clears and swaps and against a
# plain freeglut program that draws the same scene, and a second start against one question to
# the X server.
#   bench/run.sh [rounds]      (default 9)
# BENCH_PROGRAM=path measures another build of the program (one with the images beside it) in
# its place.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages build run bench

rounds=${1:-9}
build=build-bench
echo "== building $build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
bin=$PWD/$build/bench
program=${BENCH_PROGRAM:-$PWD/$build/ostrel}
plain=$PWD/$build/plain
probe=$bin/libframe_probe.so
work=$(mktemp -d)
server=""
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; cat "$work/launch.log" 2>/dev/null >&2; rm -rf "$work"' EXIT
results=$PWD/$build/results.md

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) {print "nan"; exit} if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
spread() { sort -g | awk -v scale="${1:-1}" '{v[NR]=$1 / scale} END {if (NR == 0) print "nan"; else printf (scale == 1 ? "%.0f-%.0f" : "%.2f-%.2f"), v[1], v[NR]}'; }
field() { sed -E "s/.*\\b$1=([-0-9.e+]+).*/\\1/"; }

# --- 1. Texture loading -----------------------------------------------------------------------
echo "== texture loading: $rounds interleaved repetitions"
"$bin/texture_bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 --benchmark_format=csv 2>/dev/null >"$work/textures.csv"
# name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...
rate() { grep "^\"$1/$2/$3\"," "$work/textures.csv" | cut -d, -f6 | awk '{print $1 / 1e6}'; }
{
    echo "| texture loading | MB/s loadTGA (spread) | MB/s floor (spread) | MB/s stb | loadTGA / floor | loadTGA / stb |"
    echo "|---|---|---|---|---|---|"
    for bits in 24 32; do
        for side in 256 2048 4096; do
            ours=$(rate loadTga $bits $side | median)
            floor=$(rate freadFloor $bits $side | median)
            stb=$(rate stbLoad $bits $side | median)
            printf "| %d-bit %d x %d | %.0f (%s) | %.0f (%s) | %.0f | %.2f | %.2f |\n" "$bits" "$side" "$side" \
                "$ours" "$(rate loadTga $bits $side | spread)" "$floor" "$(rate freadFloor $bits $side | spread)" \
                "$stb" "$(echo "$ours $floor" | awk '{print $1/$2}')" "$(echo "$ours $stb" | awk '{print $1/$2}')"
        done
    done
    for bits in 24 32; do
        "$bin/peak_memory" "$bits" | awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
            printf "\nPeak memory of one %s-bit 4096 x 4096 load: %.1f MiB for %.1f MiB of pixels (+%.2f MiB).\n", v["bits"], v["peak_growth_mib"], v["pixels_mib"], v["peak_growth_mib"] - v["pixels_mib"]}'
    done
} >"$work/table-textures.md"

# --- A virtual screen, as the run command makes one ---------------------------------------------
start_screen() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    # The server picks a free number itself and writes it once it is ready for clients.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 200); do
        if [ -s "$work/display" ] && grep -q '^[0-9][0-9]*$' "$work/display"; then
            export DISPLAY=":$(cat "$work/display")"
            return 0
        fi
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    echo "Xvfb did not start" >&2
    exit 1
}

# Runs one launch with the probe: until its first frame, or for $2 seconds of frames; then Up.
launch() {
    local executable=$1 seconds=$2 out=$3 cache=$4 marker="$work/first-frame"
    rm -f "$marker"
    MESA_SHADER_CACHE_DIR="$cache" PROBE_OUT="$out" PROBE_FIRST_FRAME="$marker" \
        PROBE_T0="$EPOCHREALTIME" LD_PRELOAD="$probe" "$executable" >>"$work/launch.log" 2>&1 &
    local pid=$!
    for _ in $(seq 400); do [ -e "$marker" ] && break; sleep 0.01; done
    if [ "$seconds" != 0 ]; then sleep "$seconds"; fi
    xdotool key Up
    wait "$pid" || true
}

# --- 2. Start-up ----------------------------------------------------------------------------------
echo "== start-up at 240 x 320: $rounds rounds, program and floor interleaved"
start_screen 240x320
mkdir -p "$work/warm"
for _ in $(seq "$rounds"); do
    launch "$program" 0 "$work/start-program" "$work/warm"; sleep 0.3
    launch "$bin/floor" 0 "$work/start-floor" "$work/warm"; sleep 0.3
    launch "$plain" 0 "$work/start-plain" "$work/warm"; sleep 0.3
    rm -rf "$work/cold"; mkdir -p "$work/cold"
    launch "$program" 0 "$work/start-cold" "$work/cold"; sleep 0.3
done
# The single-instance check with a handful of other windows on the screen (stopped floor programs).
others=()
for _ in 1 2 3 4 5; do
    "$bin/floor" >/dev/null 2>&1 &
    others+=($!)
done
sleep 1
kill -STOP "${others[@]}"
for _ in $(seq "$rounds"); do launch "$program" 0 "$work/start-crowded" "$work/warm"; sleep 0.3; done
kill -9 "${others[@]}" 2>/dev/null || true
wait "${others[@]}" 2>/dev/null || true

# A second start while the program runs, against xprop asking the server for one property, and
# against /bin/true for what starting any process from this shell costs; then one more of each
# under the probe, and one first start, to count the shared objects they map.
start_running() {
    local marker="$work/first-frame"
    rm -f "$marker"
    MESA_SHADER_CACHE_DIR="$work/warm" PROBE_FIRST_FRAME="$marker" LD_PRELOAD="$probe" \
        "$program" >>"$work/launch.log" 2>&1 &
    running=$!
    for _ in $(seq 400); do [ -e "$marker" ] && break; sleep 0.01; done
}
timed() {  # file, command...: appends the wall time of one run in microseconds
    local out=$1 begin end
    shift
    begin=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    echo "$begin $end" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$out"
}
echo "== second start: $((rounds * 20)) rounds, program, xprop and true interleaved"
start_running
for _ in $(seq $((rounds * 20))); do
    timed "$work/second-program" "$program"
    timed "$work/second-xprop" xprop -root _NET_ACTIVE_WINDOW
    timed "$work/second-true" /bin/true
done
PROBE_OUT="$work/objects-second" LD_PRELOAD="$probe" "$program" >>"$work/launch.log" 2>&1 || true
xdotool key Up
wait "$running" || true
PROBE_OBJECTS=1 launch "$program" 0 "$work/objects-program" "$work/warm"; sleep 0.3
PROBE_OBJECTS=1 launch "$plain" 0 "$work/objects-plain" "$work/warm"; sleep 0.3

ms() { awk '{printf "%.2f", $1 / 1000}'; }
phase() {  # file, "a - b + c ...": fields of the probe's lines, added and subtracted
    awk -v expr="$2" '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
        n = split(expr, t, " "); value = v[t[1]]
        for (k = 2; k < n; k += 2) value += (t[k] == "+" ? 1 : -1) * v[t[k + 1]]
        print value}' "$1"
}
row() { printf "| %s | %s | %s |\n" "$1" "$(phase "$work/start-$2" "$3" | median | ms)" "$(phase "$work/start-$2" "$3" | spread 1000)"; }
{
    echo "| start-up, 240 x 320 | ms, median | ms, spread |"
    echo "|---|---|---|"
    row "floor: launch to first frame" floor "first_swap"
    row "plain program: launch to first frame (warm shader cache)" plain "first_swap"
    row "program: launch to first frame (warm shader cache)" program "first_swap"
    row "program: launch to first frame (cold shader cache)" cold "first_swap"
    row "exec and libraries, to the first instruction" program "loaded"
    row "single-instance check and arguments" program "init_start - loaded"
    row "single-instance check, 5 other windows open" crowded "init_start - loaded"
    row "toolkit initialisation (freeglut)" program "init_end - init_start"
    row "window and context (freeglut)" program "create_end - create_start"
    row "loading and uploading the two images" program "upload_end - create_end"
    row "of which the upload inside GL" program "upload_time"
    row "first frame (warm cache)" program "first_swap - upload_end"
    row "first frame (cold cache)" cold "first_swap - upload_end"
    row "the program's and platform layer's own work" program "init_start - loaded + upload_end - create_end - upload_time + create_start - init_end"
    printf "\nStart-up: program / floor, launch to first frame: %.2f\n" \
        "$(echo "$(phase "$work/start-program" first_swap | median) $(phase "$work/start-floor" first_swap | median)" | awk '{print $1/$2}')"
    printf "\nStart-up: program / plain program, launch to first frame: %.2f\n" \
        "$(echo "$(phase "$work/start-program" first_swap | median) $(phase "$work/start-plain" first_swap | median)" | awk '{print $1/$2}')"
    echo
    echo "| second start, the program running | ms, median | ms, spread |"
    echo "|---|---|---|"
    for contender in "program:program" "xprop:xprop -root _NET_ACTIVE_WINDOW" "true:/bin/true (starting any process)"; do
        printf "| %s | %s | %s |\n" "${contender#*:}" "$(median <"$work/second-${contender%%:*}" | ms)" \
            "$(spread 1000 <"$work/second-${contender%%:*}")"
    done
    printf "\nSecond start: program / xprop: %.2f\n" \
        "$(echo "$(median <"$work/second-program") $(median <"$work/second-xprop")" | awk '{print $1/$2}')"
    printf "\nShared objects mapped: %s by the program at its first frame, %s by the plain program at its first frame, %s by a second start.\n" \
        "$(phase "$work/objects-program" objects_first_frame)" "$(phase "$work/objects-plain" objects_first_frame)" \
        "$(phase "$work/objects-second" objects_exit)"
} >"$work/table-start.md"

# --- 3. The frame loop ------------------------------------------------------------------------------
echo "== frame loop: 3 sizes, $(( (rounds + 2) / 3 )) rounds of 3 s each, program, floor and plain program interleaved"
fps() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["swaps"] - 1) / ((v["last_swap"] - v["first_swap"]) / 1e6)}' "$1"; }
cpu_per_frame() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]} print v["cpu"] / v["swaps"]}' "$1"; }
{
    echo "| frame loop | frames/s program | frames/s plain | frames/s floor | program / plain | program / floor | CPU us/frame program | CPU us/frame plain |"
    echo "|---|---|---|---|---|---|---|---|"
} >"$work/table-frames.md"
for size in 240x320 480x640 1024x768; do
    start_screen "$size"
    for _ in $(seq $(( (rounds + 2) / 3 ))); do
        launch "$program" 3 "$work/frames-program-$size" "$work/warm"; sleep 0.3
        launch "$bin/floor" 3 "$work/frames-floor-$size" "$work/warm"; sleep 0.3
        launch "$plain" 3 "$work/frames-plain-$size" "$work/warm"; sleep 0.3
    done
    p=$(fps "$work/frames-program-$size" | median)
    q=$(fps "$work/frames-plain-$size" | median)
    f=$(fps "$work/frames-floor-$size" | median)
    printf "| %s | %.0f (%s) | %.0f (%s) | %.0f (%s) | %.2f | %.2f | %.0f | %.0f |\n" "${size/x/ x }" "$p" \
        "$(fps "$work/frames-program-$size" | spread)" "$q" "$(fps "$work/frames-plain-$size" | spread)" \
        "$f" "$(fps "$work/frames-floor-$size" | spread)" "$(echo "$p $q" | awk '{print $1/$2}')" \
        "$(echo "$p $f" | awk '{print $1/$2}')" "$(cpu_per_frame "$work/frames-program-$size" | median)" \
        "$(cpu_per_frame "$work/frames-plain-$size" | median)" >>"$work/table-frames.md"
done

{
    echo "# Benchmarks ($(date -u +%Y-%m-%d), $(nproc) cores, $rounds rounds)"
    echo
    cat "$work/table-textures.md"
    echo
    cat "$work/table-start.md"
    echo
    cat "$work/table-frames.md"
} >"$results"
cat "$results"
echo
echo "written to $results"
