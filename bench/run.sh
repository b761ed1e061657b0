#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table, also written to build-bench/results.md.
# The contenders run side by side, interleaved round by round: texture loading against a plain
# fread and against stb_image, the program's start-up and frame rate against a freeglut program
# that only clears and swaps and against a plain freeglut program that draws the same scene, and
# a second start against one question to the X server; and on weston, the Wayland toolkit against
# the X11 build and the plain program through Xwayland. The machine is shared, so every figure
# comes with its spread over the rounds, every ratio is taken within each round and given with
# its spread, and the table says what load it was measured under.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
Usage: bench/run.sh [rounds]

Builds the benchmarks (Release, in build-bench/) and runs them all, interleaved round by round,
printing one table that is also written to build-bench/results.md. Every figure is a median over
the rounds with its spread (lowest to highest), every ratio is taken within each round, and the
table gives the machine's load average while it ran.

  rounds      rounds of every measurement, from 3 to 99 (default 9: four to five minutes)
  -h, --help  this text

BENCH_PROGRAM=path measures another build of the program (one with the images beside it) in
its place; a relative path is taken from the folder you run the command in. Usage errors exit
with 2, a failing benchmark with 1.
EOF
}

usage_error() {
    echo "$1 (see bench/run.sh --help)" >&2
    exit 2
}

rounds=9
case $# in
    0) ;;
    1)
        case "$1" in
            -h|--help) usage; exit 0 ;;
            -[!0-9]*) usage_error "unknown option: $1" ;;
        esac
        [[ "$1" =~ ^[1-9][0-9]?$ ]] && [ "$1" -ge 3 ] ||
            usage_error "rounds must be a whole number from 3 to 99 (a spread needs three), not: $1"
        rounds=$1 ;;
    *) usage_error "bench/run.sh takes one argument at most, the number of rounds, not: $*" ;;
esac
# A relative path is taken from the folder the command is run in.
if [ -n "${BENCH_PROGRAM:-}" ]; then
    case "$BENCH_PROGRAM" in /*) ;; *) BENCH_PROGRAM=$caller/$BENCH_PROGRAM ;; esac
    [ -e "$BENCH_PROGRAM" ] || usage_error "BENCH_PROGRAM: no program at $BENCH_PROGRAM"
    [ -f "$BENCH_PROGRAM" ] && [ -x "$BENCH_PROGRAM" ] ||
        usage_error "BENCH_PROGRAM: $BENCH_PROGRAM is not an executable file"
fi

. scripts/deps.sh
need_packages build run bench

build=build-bench
echo "== building $build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
bin=$PWD/$build/bench
program=$PWD/$build/ostrel
[ -z "${BENCH_PROGRAM:-}" ] || program=$BENCH_PROGRAM
plain=$PWD/$build/plain
probe=$bin/libframe_probe.so
work=$(mktemp -d)
server=""
compositor=""
trap 'if [ -n "$compositor" ]; then kill "$compositor" 2>/dev/null || true; fi; if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
results=$PWD/$build/results.md
# Each frame-loop launch draws this long.
frame_seconds=2

# --- Figures and their spreads -------------------------------------------------------------------
# Numbers, one a line, become "median (lowest-highest)", printed with the format given.
summary() {
    sort -g | awk -v f="$1" '{v[NR] = $1}
        END {
            if (NR == 0) {print "none"; exit}
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf f " (" f "-" f ")", m, v[1], v[NR]
        }'
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Two files of one number a line, the same rounds in the same order: their ratio in each round.
ratios() {
    [ "$(wc -l <"$1")" = "$(wc -l <"$2")" ] || {
        echo "bench/run.sh: $1 and $2 do not hold the same rounds" >&2
        exit 1
    }
    paste "$1" "$2" | awk '{print $1 / $2}'
}
# The probe's key=value lines: the value of an expression of their fields, one a line.
phase() {  # file, "a - b + c ...": fields added and subtracted
    awk -v expr="$2" '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
        n = split(expr, t, " "); value = v[t[1]]
        for (k = 2; k < n; k += 2) value += (t[k] == "+" ? 1 : -1) * v[t[k + 1]]
        print value}' "$1"
}
# The 1-minute load average, noted at every round of every section: for the section named and
# for the whole run.
note_load() { cut -d' ' -f1 /proc/loadavg | tee -a "$work/load" >>"$work/load-$1"; }
load_line() { printf "\nLoad average (1 minute) over these rounds: %s.\n" "$(summary %.1f <"$work/load-$1")"; }

# --- 1. Texture loading -----------------------------------------------------------------------
# One process a round runs every benchmark once, in an order shuffled afresh, so that the three
# readers of a file are measured within seconds of each other.
echo "== texture loading: $rounds rounds, loadTGA, fread and stb_image interleaved"
for round in $(seq "$rounds"); do
    note_load textures
    "$bin/texture_bench" --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
        --benchmark_format=csv 2>/dev/null >>"$work/textures.csv"
    for bits in 24 32; do
        "$bin/peak_memory" "$bits" >>"$work/peak-$bits"
    done
done
# name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...: MB/s, one a round.
rate() { grep "^\"$1/$2/$3\"," "$work/textures.csv" | cut -d, -f6 | awk '{print $1 / 1e6}' >"$work/rate-$1"; }
{
    echo "| texture loading | MB/s loadTGA | MB/s floor | MB/s stb | loadTGA / floor | loadTGA / stb |"
    echo "|---|---|---|---|---|---|"
    for bits in 24 32; do
        for side in 256 2048 4096; do
            rate loadTga $bits $side
            rate freadFloor $bits $side
            rate stbLoad $bits $side
            [ "$(wc -l <"$work/rate-loadTga")" = "$rounds" ] || {
                echo "bench/run.sh: texture_bench did not measure $bits-bit $side x $side in every round" >&2
                exit 1
            }
            printf "| %d-bit %d x %d | %s | %s | %s | %s | %s |\n" "$bits" "$side" "$side" \
                "$(summary %.0f <"$work/rate-loadTga")" "$(summary %.0f <"$work/rate-freadFloor")" \
                "$(summary %.0f <"$work/rate-stbLoad")" \
                "$(ratios "$work/rate-loadTga" "$work/rate-freadFloor" | summary %.2f)" \
                "$(ratios "$work/rate-loadTga" "$work/rate-stbLoad" | summary %.2f)"
        done
    done
    for bits in 24 32; do
        printf "\nPeak memory of one %d-bit 4096 x 4096 load: %s MiB for %s MiB of pixels.\n" "$bits" \
            "$(phase "$work/peak-$bits" peak_growth_mib | summary %.2f)" "$(phase "$work/peak-$bits" pixels_mib | median)"
    done
    load_line textures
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
    echo "bench/run.sh: Xvfb did not start a $1 screen" >&2
    exit 1
}

# Runs one launch with the probe: until its first frame, or for $2 seconds of frames; then Up.
# An out of "-" measures nothing (a warm-up).
launch() {
    local executable=$1 seconds=$2 out=$3 cache=$4 marker="$work/first-frame"
    rm -f "$marker"
    [ "$out" != - ] || out=/dev/null
    MESA_SHADER_CACHE_DIR="$cache" PROBE_OUT="$out" PROBE_FIRST_FRAME="$marker" \
        PROBE_T0="$EPOCHREALTIME" LD_PRELOAD="$probe" "$executable" >>"$work/launch.log" 2>&1 &
    local pid=$!
    for _ in $(seq 3000); do
        [ -e "$marker" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    if [ ! -e "$marker" ]; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "bench/run.sh: $executable drew no frame within 30 s; what it said:" >&2
        sed 's/^/  /' "$work/launch.log" >&2
        exit 1
    fi
    if [ "$seconds" != 0 ]; then sleep "$seconds"; fi
    xdotool key Up
    wait "$pid" || true
    sleep 0.3
}

# The contenders of a round, each round starting with the next, so that none always goes first.
in_turn() {  # round, contenders...
    local round=$1
    shift
    local names=("$@") i
    for i in $(seq 0 $(($# - 1))); do echo "${names[$(((i + round) % $#))]}"; done
}

# --- 2. Start-up ----------------------------------------------------------------------------------
echo "== start-up at 240 x 320: $rounds rounds, program, floor and plain program interleaved"
start_screen 240x320
mkdir -p "$work/warm"
# One unmeasured launch of each first fills the warm shader cache.
launch "$program" 0 - "$work/warm"
launch "$plain" 0 - "$work/warm"
launch "$bin/floor" 0 - "$work/warm"
for round in $(seq "$rounds"); do
    note_load start
    for contender in $(in_turn "$round" program floor plain cold); do
        case $contender in
            program) launch "$program" 0 "$work/start-program" "$work/warm" ;;
            floor) launch "$bin/floor" 0 "$work/start-floor" "$work/warm" ;;
            plain) launch "$plain" 0 "$work/start-plain" "$work/warm" ;;
            cold)
                rm -rf "$work/cold"
                mkdir -p "$work/cold"
                launch "$program" 0 "$work/start-cold" "$work/cold" ;;
        esac
    done
done
# The single-instance check with a handful of other windows on the screen (stopped floor programs).
others=()
for _ in 1 2 3 4 5; do
    "$bin/floor" >/dev/null 2>&1 &
    others+=($!)
done
sleep 1
kill -STOP "${others[@]}"
for _ in $(seq "$rounds"); do note_load start; launch "$program" 0 "$work/start-crowded" "$work/warm"; done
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
    for _ in $(seq 3000); do [ -e "$marker" ] && return 0; sleep 0.01; done
    echo "bench/run.sh: $program drew no frame within 30 s" >&2
    exit 1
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
for round in $(seq $((rounds * 20))); do
    [ $((round % 20)) != 1 ] || note_load second
    for contender in $(in_turn "$round" program xprop true); do
        case $contender in
            program) timed "$work/second-program" "$program" ;;
            xprop) timed "$work/second-xprop" xprop -root _NET_ACTIVE_WINDOW ;;
            true) timed "$work/second-true" /bin/true ;;
        esac
    done
done
PROBE_OUT="$work/objects-second" LD_PRELOAD="$probe" "$program" >>"$work/launch.log" 2>&1 || true
xdotool key Up
wait "$running" || true
PROBE_OBJECTS=1 launch "$program" 0 "$work/objects-program" "$work/warm"
PROBE_OBJECTS=1 launch "$plain" 0 "$work/objects-plain" "$work/warm"

for contender in program floor plain cold crowded; do
    [ "$(wc -l <"$work/start-$contender")" = "$rounds" ] || {
        echo "bench/run.sh: the $contender start-up left no measurement in some rounds" >&2
        exit 1
    }
done
ms() { awk '{printf "%.3f\n", $1 / 1000}'; }
row() { printf "| %s | %s |\n" "$1" "$(phase "$work/start-$2" "$3" | ms | summary %.2f)"; }
{
    echo "| start-up, 240 x 320 | ms |"
    echo "|---|---|"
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
    for contender in program floor plain; do phase "$work/start-$contender" first_swap >"$work/first-$contender"; done
    printf "\nStart-up, launch to first frame, within each round: program / floor %s, program / plain program %s\n" \
        "$(ratios "$work/first-program" "$work/first-floor" | summary %.2f)" \
        "$(ratios "$work/first-program" "$work/first-plain" | summary %.2f)"
    load_line start
    echo
    echo "| second start, the program running | ms |"
    echo "|---|---|"
    for contender in "program:program" "xprop:xprop -root _NET_ACTIVE_WINDOW" "true:/bin/true (starting any process)"; do
        printf "| %s | %s |\n" "${contender#*:}" "$(ms <"$work/second-${contender%%:*}" | summary %.2f)"
    done
    printf "\nSecond start, within each round: program / xprop %s\n" \
        "$(ratios "$work/second-program" "$work/second-xprop" | summary %.2f)"
    load_line second
    printf "\nShared objects mapped: %s by the program at its first frame, %s by the plain program at its first frame, %s by a second start.\n" \
        "$(phase "$work/objects-program" objects_first_frame)" "$(phase "$work/objects-plain" objects_first_frame)" \
        "$(phase "$work/objects-second" objects_exit)"
} >"$work/table-start.md"

# --- 3. The frame loop ------------------------------------------------------------------------------
echo "== frame loop: 3 sizes, $rounds rounds of $frame_seconds s each, program, floor and plain program interleaved"
fps() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["swaps"] - 1) / ((v["last_swap"] - v["first_swap"]) / 1e6)}' "$1"; }
# CPU time between the first and the last swap, per frame: the frames' own work, every thread.
cpu_per_frame() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["cpu_last_swap"] - v["cpu_first_swap"]) / (v["swaps"] - 1)}' "$1"; }
{
    echo "| frame loop | frames/s program | frames/s plain | frames/s floor | program / plain, frames/s | program / floor, frames/s | CPU us/frame program | CPU us/frame plain | program / plain, CPU us/frame |"
    echo "|---|---|---|---|---|---|---|---|---|"
} >"$work/table-frames.md"
for size in 240x320 480x640 1024x768; do
    start_screen "$size"
    for round in $(seq "$rounds"); do
        note_load frames
        for contender in $(in_turn "$round" program floor plain); do
            case $contender in
                program) launch "$program" "$frame_seconds" "$work/frames-program-$size" "$work/warm" ;;
                floor) launch "$bin/floor" "$frame_seconds" "$work/frames-floor-$size" "$work/warm" ;;
                plain) launch "$plain" "$frame_seconds" "$work/frames-plain-$size" "$work/warm" ;;
            esac
        done
    done
    for contender in program floor plain; do
        [ "$(wc -l <"$work/frames-$contender-$size")" = "$rounds" ] || {
            echo "bench/run.sh: the $contender frame loop at $size left no measurement in some rounds" >&2
            exit 1
        }
        fps "$work/frames-$contender-$size" >"$work/fps-$contender"
        cpu_per_frame "$work/frames-$contender-$size" >"$work/cpu-$contender"
    done
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "${size/x/ x }" \
        "$(summary %.0f <"$work/fps-program")" "$(summary %.0f <"$work/fps-plain")" \
        "$(summary %.0f <"$work/fps-floor")" \
        "$(ratios "$work/fps-program" "$work/fps-plain" | summary %.2f)" \
        "$(ratios "$work/fps-program" "$work/fps-floor" | summary %.2f)" \
        "$(summary %.0f <"$work/cpu-program")" "$(summary %.0f <"$work/cpu-plain")" \
        "$(ratios "$work/cpu-program" "$work/cpu-plain" | summary %.2f)" >>"$work/table-frames.md"
done
load_line frames >>"$work/table-frames.md"

# --- 4. On a Wayland compositor ---------------------------------------------------------------------
# weston with its Xwayland, nested in a virtual screen whose keyboard quits each launch: the
# program as a Wayland client of its own toolkit, the same program as an X client of the Xwayland
# (freeglut), and the plain freeglut program there too; first frame and frame loop, interleaved.
echo "== on weston: $rounds rounds, the Wayland toolkit, the X11 build through Xwayland and the plain program interleaved"
wayland_size=240x320
start_screen "$((${wayland_size%x*} + 16))x${wayland_size#*x}"
mkdir -p "$work/weston"
chmod 700 "$work/weston"
XDG_RUNTIME_DIR="$work/weston" weston --backend=x11-backend.so --use-pixman --width="${wayland_size%x*}" \
    --height="${wayland_size#*x}" --xwayland --socket=ostrel-bench --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
xwayland=""
for _ in $(seq 200); do
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
    [ -n "$xwayland" ] && [ -S "$work/weston/ostrel-bench" ] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$xwayland" ]; then
    echo "bench/run.sh: weston did not start; it said:" >&2
    sed 's/^/  /' "$work/weston.log" >&2
    exit 1
fi
# weston sees the pointer once it has come into its window, and then gives it the keys.
xdotool mousemove "$((${wayland_size%x*} + 8))" 8 sleep 0.1 mousemove 10 10
# As launch, on weston: the Wayland client with no DISPLAY, an X client on its Xwayland.
launch_on_weston() {  # contender, seconds, out
    local contender=$1 seconds=$2 out=$3 marker="$work/first-frame" executable=$program
    local environment=(XDG_RUNTIME_DIR="$work/weston" WAYLAND_DISPLAY= DISPLAY="$xwayland")
    case $contender in
        wayland) environment=(-u DISPLAY XDG_RUNTIME_DIR="$work/weston" WAYLAND_DISPLAY=ostrel-bench) ;;
        plain) executable=$plain ;;
    esac
    rm -f "$marker"
    [ "$out" != - ] || out=/dev/null
    env "${environment[@]}" MESA_SHADER_CACHE_DIR="$work/warm" PROBE_OUT="$out" \
        PROBE_FIRST_FRAME="$marker" PROBE_T0="$EPOCHREALTIME" LD_PRELOAD="$probe" \
        "$executable" >>"$work/launch.log" 2>&1 &
    local pid=$!
    for _ in $(seq 3000); do
        [ -e "$marker" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    if [ ! -e "$marker" ]; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "bench/run.sh: the $contender launch on weston drew no frame within 30 s; what it said:" >&2
        sed 's/^/  /' "$work/launch.log" >&2
        exit 1
    fi
    if [ "$seconds" != 0 ]; then sleep "$seconds"; fi
    xdotool key Up
    for _ in $(seq 500); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" || true
    sleep 0.3
}
for contender in wayland x11 plain; do launch_on_weston "$contender" 0 -; done
for round in $(seq "$rounds"); do
    note_load wayland
    for contender in $(in_turn "$round" wayland x11 plain); do
        launch_on_weston "$contender" 0 "$work/weston-start-$contender"
        launch_on_weston "$contender" "$frame_seconds" "$work/weston-frames-$contender"
    done
done
kill "$compositor" 2>/dev/null || true
wait "$compositor" 2>/dev/null || true
compositor=""
for contender in wayland x11 plain; do
    for kind in start frames; do
        [ "$(wc -l <"$work/weston-$kind-$contender")" = "$rounds" ] || {
            echo "bench/run.sh: the $contender $kind on weston left no measurement in some rounds" >&2
            exit 1
        }
    done
    phase "$work/weston-start-$contender" first_swap | ms >"$work/weston-first-$contender"
    fps "$work/weston-frames-$contender" >"$work/weston-fps-$contender"
done
{
    echo "| on weston ($wayland_size) | Wayland toolkit | X11 build via Xwayland | plain freeglut via Xwayland | Wayland / X11 | Wayland / plain |"
    echo "|---|---|---|---|---|---|"
    printf "| first frame, ms | %s | %s | %s | %s | %s |\n" \
        "$(summary %.1f <"$work/weston-first-wayland")" "$(summary %.1f <"$work/weston-first-x11")" \
        "$(summary %.1f <"$work/weston-first-plain")" \
        "$(ratios "$work/weston-first-wayland" "$work/weston-first-x11" | summary %.2f)" \
        "$(ratios "$work/weston-first-wayland" "$work/weston-first-plain" | summary %.2f)"
    printf "| frame loop, frames/s | %s | %s | %s | %s | %s |\n" \
        "$(summary %.0f <"$work/weston-fps-wayland")" "$(summary %.0f <"$work/weston-fps-x11")" \
        "$(summary %.0f <"$work/weston-fps-plain")" \
        "$(ratios "$work/weston-fps-wayland" "$work/weston-fps-x11" | summary %.2f)" \
        "$(ratios "$work/weston-fps-wayland" "$work/weston-fps-plain" | summary %.2f)"
    load_line wayland
} >"$work/table-wayland.md"

{
    echo "# Benchmarks ($(date -u +%Y-%m-%d), $rounds rounds)"
    echo
    echo "Each figure: the median over the rounds (lowest-highest). Each ratio is taken within each"
    echo "round, of contenders run one after the other, and given the same way."
    echo
    printf "Measured on %s cores under a load average (1 minute) of %s, noted at every round;\n" \
        "$(nproc)" "$(summary %.1f <"$work/load")"
    echo "each section gives its own."
    echo
    cat "$work/table-textures.md"
    echo
    cat "$work/table-start.md"
    echo
    cat "$work/table-frames.md"
    echo
    cat "$work/table-wayland.md"
} >"$results"
cat "$results"
echo
echo "written to $results"
